#!/usr/bin/env bash
# The files that describe the game to the desktop, the software centre and man: the desktop entry
# and the AppStream metainfo pass their validators without a warning, agree with the game (its
# version, release date, window class and options), and the manual page renders without a
# warning and documents every option and configuration key the game has.
#   packaging_files.sh PACKAGING_FOLDER GAME MANUAL_PAGE VERSION RELEASE_DATE
set -uo pipefail
folder=$1
game=$2
manual=$3
version=$4
release_date=$5
app_id=io.github.zepa.Zepa
desktop=$folder/$app_id.desktop
metainfo=$folder/$app_id.metainfo.xml
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
for tool in desktop-file-validate appstreamcli groff man; do
  command -v "$tool" >/dev/null || { echo "FAIL: $tool is missing (bash test.sh installs desktop-file-utils, appstream, groff-base and man-db)"; exit 1; }
done

out=$(desktop-file-validate "$desktop" 2>&1) || fail "desktop-file-validate failed"
# Hints are advice; warnings and errors are not.
grep -qE "(error|warning):" <<<"$out" && fail "desktop-file-validate: $out"
echo "desktop-file-validate: ${out:-no remarks}"
[ "$(sed -n 's/^StartupWMClass=//p' "$desktop")" = "$app_id" ] || fail "StartupWMClass is not $app_id"
# Every launch the entry offers is a command line the game accepts.
while read -r exec_line; do
  read -ra words <<<"${exec_line#Exec=}"
  [ "${words[0]}" = zepa ] || fail "$exec_line does not start zepa"
  "$game" "${words[@]:1}" --help >/dev/null 2>&1 || fail "the game refuses the entry's $exec_line"
done < <(grep '^Exec=' "$desktop")
for action in "Play in a window|--window" "Play without music|--no-music"; do
  grep -qx "Name=${action%|*}" "$desktop" || fail "the desktop entry has no action '${action%|*}'"
  grep -qx "Exec=zepa ${action#*|}" "$desktop" || fail "the desktop entry has no action starting zepa ${action#*|}"
done

out=$(appstreamcli validate --explain --no-net "$metainfo" 2>&1) || fail "appstreamcli validate failed"
echo "$out"
grep -qE "^[EW]:" <<<"$out" && fail "appstreamcli reports warnings or errors"
grep -q "<release version=\"$version\" date=\"$release_date\"" "$metainfo" ||
  fail "the metainfo names no release $version of $release_date"
grep -q "<project_license>MIT</project_license>" "$metainfo" || fail "the metainfo names no project licence"

# groff's and man's warnings both go to stderr; the page must give none.
out=$(groff -ww -man -Tutf8 "$manual" 2>&1 >/dev/null)
[ -z "$out" ] || fail "groff warns about the manual page: $out"
out=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$manual" 2>&1 >/dev/null)
[ -z "$out" ] || fail "man warns about the manual page: $out"
grep -q "^\.TH ZEPA 6 $release_date \"Zepa $version\"" "$manual" || fail "the manual page's title names no $version of $release_date"
page=$(MANWIDTH=200 man -l "$manual" 2>/dev/null)
while read -r option _; do
  grep -qE -- "^ +$option( |$)" <<<"$page" || fail "the manual page does not document $option"
done < <("$game" --help | grep -E '^  --[a-z-]+( [A-Z]+)?  ' | grep -oE -- '--[a-z-]+' | sort -u)
for key in window integer-scale music sound; do
  grep -qE "^ +$key = (true|false)" <<<"$page" || fail "the manual page does not document the key $key"
done
for section in NAME SYNOPSIS DESCRIPTION CONTROLS OPTIONS "CONFIGURATION FILE" ENVIRONMENT FILES "EXIT STATUS"; do
  grep -qx "$section" <<<"$page" || fail "the manual page has no section $section"
done
twice=$(grep '^\.SH ' "$manual" | sort | uniq -d)
[ -z "$twice" ] || fail "the manual page has a section more than once: $twice"

[ $failures -eq 0 ] && echo "PASS (packaging files)"
[ $failures -eq 0 ]
