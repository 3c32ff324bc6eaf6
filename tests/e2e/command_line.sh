#!/usr/bin/env bash
# The command line of the real executable, without a display: --help and --version on stdout
# with status 0, a bad command line as one line and the usage on stderr with status 2, and none
# of them reading the configuration file.
#   command_line.sh GAME
set -uo pipefail
game=$1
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

[ $failures -eq 0 ] && echo "PASS (command line)"
[ $failures -eq 0 ]
