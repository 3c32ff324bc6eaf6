#!/usr/bin/env bash
# The command line of the real executable, without a display: --help and --version on stdout
# with status 0, a bad command line as one line and the usage on stderr with status 2, and none
# of them reading the configuration file; and play.sh, which hands its arguments to the game.
#   command_line.sh GAME SOURCE_FOLDER
set -uo pipefail
game=$1
source_folder=$2
work=$(mktemp -d "${TMPDIR:-/tmp}/zepa-cli.XXXXXX")
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# A configuration file that would warn if it were read.
mkdir -p "$work/config/zepa"
printf 'bogus\n' >"$work/config/zepa/zepa.conf"
export XDG_CONFIG_HOME=$work/config

# run ARGS...: sets status, out and err; a hang counts as a failure.
run() {
  timeout 10 "$game" "$@" >"$work/out" 2>"$work/err"
  status=$?
  out=$(cat "$work/out")
  err=$(cat "$work/err")
  [ $status -ne 124 ] || fail "zepa $* did not end within 10 s"
}

run --help
[ $status -eq 0 ] || fail "--help: status $status"
[[ $out == "Usage: zepa [OPTION]..."* ]] || fail "--help: no usage on stdout: $out"
[ -z "$err" ] || fail "--help wrote to stderr: $err"
for option in --help --version --window --no-music --record; do
  grep -q -- "^  $option" <<<"$out" || fail "--help does not list $option"
done

run --version
[ $status -eq 0 ] || fail "--version: status $status"
[[ $out =~ ^zepa\ [0-9]+\.[0-9]+\.[0-9]+$ ]] || fail "--version printed: $out"
[ -z "$err" ] || fail "--version wrote to stderr: $err"

usage=$(timeout 10 "$game" --help)
while IFS='|' read -r args first_line; do
  read -ra words <<<"$args"
  run "${words[@]}"
  [ $status -eq 2 ] || fail "zepa $args: status $status, expected 2"
  [ -z "$out" ] || fail "zepa $args wrote to stdout: $out"
  [ "$(head -n1 <<<"$err")" = "$first_line" ] || fail "zepa $args: first line on stderr is '$(head -n1 <<<"$err")'"
  [ "$(tail -n +2 <<<"$err")" = "$usage" ] || fail "zepa $args: the usage does not follow on stderr: $err"
done <<'CASES'
--bogus|zepa: unknown option '--bogus'
--window --record|zepa: option '--record' needs an argument FILE
--window=yes|zepa: option '--window' takes no argument
-x|zepa: unexpected argument '-x'
--record a.zrp --replay b.zrp|zepa: --record and --replay cannot be used together
CASES

# play.sh as a player runs it, on a copy of itself whose cmake configures a tree of its own and
# builds nothing: the game it starts gets its arguments, and what it builds brings the manual page
# too, which the install rules and the Debian package take (cpack in play.sh's tree).
play=$work/play
real_cmake=$(type -P cmake)
mkdir -p "$play/scripts" "$work/bin"
cp "$source_folder/play.sh" "$play/"
cp "$source_folder/scripts/deps.sh" "$play/scripts/"
cat >"$work/bin/cmake" <<STUB
#!/usr/bin/env bash
echo "\$*" >>"$work/cmake.log"
if [ "\$1" = -S ]; then shift 2; exec "$real_cmake" -S "$source_folder" "\$@"; fi
[ "\$1" = --build ] && ln -sf "$game" "$play/build/zepa"
STUB
printf '#!/bin/sh\necho "play.sh wanted to install packages: $*"; exit 1\n' >"$work/bin/apt-get"
cp "$work/bin/apt-get" "$work/bin/sudo"
chmod +x "$work/bin/"*
out=$(PATH=$work/bin:$PATH bash "$play/play.sh" --version 2>&1)
status=$?
[ $status -eq 0 ] && [[ $out =~ (^|$'\n')zepa\ [0-9]+\.[0-9]+\.[0-9]+$ ]] ||
  fail "bash play.sh --version: status $status, printed: $out"
PATH=$work/bin:$PATH bash "$play/play.sh" --window=yes >/dev/null 2>"$work/err"
status=$?
[ $status -eq 2 ] && [ "$(head -n1 "$work/err")" = "zepa: option '--window' takes no argument" ] ||
  fail "bash play.sh --window=yes: status $status, stderr: $(cat "$work/err")"
# The targets play.sh builds, and every target they depend on, from CMake's own graph.
read -ra built < <(sed -n 's/^--build .*--target \([^-]*\).*/\1/p' "$work/cmake.log" | head -n1)
[ ${#built[@]} -gt 0 ] || fail "play.sh built no named target: $(cat "$work/cmake.log")"
echo 'set(GRAPHVIZ_CUSTOM_TARGETS TRUE)' >"$play/build/CMakeGraphVizOptions.cmake"
(cd "$play/build" && "$real_cmake" --graphviz=targets.dot . >/dev/null)
reached=" ${built[*]} "
for _ in $(seq 50); do
  before=$reached
  while read -r from to; do
    [[ $reached == *" $from "* && $reached != *" $to "* ]] && reached+="$to "
  done < <(sed -n 's|.*// \([^ ]*\) -> \([^ ]*\)$|\1 \2|p' "$play/build/targets.dot")
  [ "$reached" = "$before" ] && break
done
[[ $reached == *" zepa_docs "* ]] || fail "play.sh builds ${built[*]}, which do not bring the manual page (zepa_docs)"

[ $failures -eq 0 ] && echo "PASS (command line)"
[ $failures -eq 0 ]
