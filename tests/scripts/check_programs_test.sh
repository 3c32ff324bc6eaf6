#!/usr/bin/env bash
# scripts/check_programs.pl on small trees of its own: the scanner finds the programs a script
# calls and nothing else, through the shell's quoting, substitutions, tests, loops, cases and here
# documents; and the check fails for a program from a package no need_packages names, and for one
# not installed at all, and passes once the package is named.
#   check_programs_test.sh CHECK_PROGRAMS
set -uo pipefail
check=$1
work=$(mktemp -d "${TMPDIR:-/tmp}/zepa-programs.XXXXXX")
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# Each call the scanner should find is marked at the end of the line where its command starts with
# the program's name, "#=NAME" (one mark per call); lines without a mark hold no call.
cat >"$work/sample.sh" <<'SAMPLE'
#!/usr/bin/env bash
# grep in a comment is no call
helper() { sed -n 1p "$1"; } #=sed
helper x | sort -u #=sort
out=$(cut -d: -f1 <<<"a:b") #=cut
echo "text $(tr a b <<<"$out") (more)" #=tr
[[ $out == *"(wc)"* && -n $(uniq x) ]] && head -n1 x #=uniq #=head
for tool in xdotool import; do command -v "$tool" >/dev/null; done #=xdotool #=import
if command -v lintian >/dev/null; then lintian x; fi #=lintian #=lintian
timeout 10 "$game" --help #=timeout
env -u DISPLAY FOO=1 timeout -s KILL 5 xwininfo -root #=env #=timeout #=xwininfo
nice -n 5 "$game"  2>/dev/null >&2 #=nice
sudo=(sudo -n)
"${sudo[@]}" apt-get install x #=apt-get
case $x in
  a | b) basename x ;; #=basename
  (c) dirname y ;; #=dirname
  d) ;;
esac
cat <<'EOF' #=cat
notaprogram here; neither
EOF
trap 'rm -rf "$work"' EXIT #=rm
diff <(ls a) <(ls b) #=diff #=ls #=ls
x=$((1 + 2)) y=${x:-z} awk '{print} #=awk
  file' "$(date)" #=date
echo 'quoted ; fake' ; mktemp #=mktemp
cmake -S . -B b -DCMAKE_CXX_COMPILER=clang++ \ #=cmake #=clang++
  -DX=1
while read -r a; do stat "$a"; done < <(seq 3) #=stat #=seq
for ((i = 0; i < 3; i++)); do printf .; done
(cd / && pwd; find . -maxdepth 0) | xargs -0 -n 1 file #=find #=xargs #=file
./build/zepa --window
SAMPLE
# A mark-up comment goes from the line to the expected list, then off the line so the scanner
# reads the sample as it is.
expected=$(awk '{ n = split($0, parts, "#="); for (i = 2; i <= n; i++) { sub(/ +$/, "", parts[i]); print NR " " parts[i] } }' \
  "$work/sample.sh" | LC_ALL=C sort)
sed -i 's/ #=.*//' "$work/sample.sh"
found=$(perl "$check" --list "$work/sample.sh" | sed "s|^$work/sample.sh:||" | LC_ALL=C sort)
[ "$found" = "$expected" ] ||
  fail "the scanner's calls differ from the marked ones (< expected, > found):"$'\n'"$(diff <(echo "$expected") <(echo "$found"))"

# A tree whose test calls cmake, which make does not bring, and a program nobody has.
tree=$work/tree
mkdir -p "$tree/scripts" "$tree/tests/e2e"
printf 'need_packages() { :; }\n' >"$tree/scripts/deps.sh"
printf '. scripts/deps.sh\nneed_packages make \\\n  grep\n' >"$tree/test.sh"
printf '. scripts/deps.sh\nneed_packages make\nexec ./build/zepa\n' >"$tree/play.sh"
printf 'grep -q x y\ncmake --version\n' >"$tree/tests/e2e/case.sh"
printf 'add_executable(our_tool a.cpp)\nadd_test(NAME a COMMAND our_tool)\nadd_test(NAME b COMMAND zepa-no-such-program-x)\n' \
  >"$tree/tests/CMakeLists.txt"
touch "$tree/CMakeLists.txt"
out=$(perl "$check" "$tree")
status=$?
[ $status -eq 1 ] || fail "a tree calling cmake without naming it passed (status $status): $out"
grep -q "^cmake (tests/e2e/case.sh:2): found as .*(cmake)" <<<"$out" || fail "cmake was not named: $out"
grep -q "^zepa-no-such-program-x (tests/CMakeLists.txt:3) is not installed" <<<"$out" || fail "the missing program was not named: $out"
grep -qE "^(grep|make|our_tool) " <<<"$out" && fail "a program that is fine was reported: $out"
sed -i 's/need_packages make/need_packages make cmake/' "$tree/test.sh"
sed -i 's/zepa-no-such-program-x/our_tool/' "$tree/tests/CMakeLists.txt"
out=$(perl "$check" "$tree") || fail "the tree failed with cmake named: $out"

[ $failures -eq 0 ] && echo "PASS (check_programs)"
[ $failures -eq 0 ]
