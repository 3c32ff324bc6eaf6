#!/usr/bin/env bash
# The install tree: `cmake --install` honours DESTDIR and the prefix, puts every file in its usual
# place under one application id, and the installed game finds its pictures in ../share/zepa/
# from wherever it is started; without them its report names every place it looked.
#   install_tree.sh BUILD_FOLDER REFERENCE_FOLDER ARTIFACT_ROOT
set -uo pipefail
here=$(dirname "$0")
. "$here/lib.sh"
build=$1
refs=$2
e2e_begin install_tree 120 "$3"

app_id=io.github.zepa.Zepa
expected_files="bin/zepa
share/applications/$app_id.desktop
share/doc/zepa/LICENSE
share/doc/zepa/changelog.gz
share/doc/zepa/copyright
share/icons/hicolor/128x128/apps/$app_id.png
share/icons/hicolor/256x256/apps/$app_id.png
share/icons/hicolor/48x48/apps/$app_id.png
share/icons/hicolor/64x64/apps/$app_id.png
share/man/man6/zepa.6.gz
share/metainfo/$app_id.metainfo.xml
share/zepa/back.bmp
share/zepa/chr.bmp
share/zepa/icon.bmp
share/zepa/music002.Mid
share/zepa/sfx_choice.wav
share/zepa/sfx_cursor.wav
share/zepa/sfx_curtain.wav
share/zepa/sfx_device.wav
share/zepa/sfx_drop.wav
share/zepa/sfx_hit.wav
share/zepa/sfx_panel.wav
share/zepa/sfx_refused.wav
share/zepa/sfx_shot1.wav
share/zepa/sfx_shot2.wav
share/zepa/sfx_win_computer.wav
share/zepa/sfx_win_left.wav
share/zepa/sfx_win_right.wav"

# Lists the files under a folder, relative to it, sorted.
files_under() { (cd "$1" && find . -type f | sed 's|^\./||' | LC_ALL=C sort); }

check_tree() {
  local root=$1 what=$2 listed
  listed=$(files_under "$root")
  [ "$listed" = "$(LC_ALL=C sort <<<"$expected_files")" ] ||
    e2e_fail "$what installed other files than expected:"$'\n'"$(diff <(LC_ALL=C sort <<<"$expected_files") <(echo "$listed"))"
}

# With DESTDIR everything lands under it, below the prefix, and nothing is written elsewhere.
stage=$E2E_WORK/stage
staged_prefix=/opt/zepa-install-test-$$
DESTDIR=$stage cmake --install "$build" --prefix "$staged_prefix" >"$E2E_WORK/install.log" 2>&1 ||
  e2e_fail "cmake --install with DESTDIR failed: $(cat "$E2E_WORK/install.log")"
[ ! -e "$staged_prefix" ] || e2e_fail "DESTDIR was ignored: $staged_prefix exists"
[ "$(ls -A "$stage")" = opt ] && [ "$(ls -A "$stage/opt")" = "$(basename "$staged_prefix")" ] ||
  e2e_fail "DESTDIR holds more than the prefix: $(find "$stage" -maxdepth 2)"
check_tree "$stage$staged_prefix" "DESTDIR with prefix $staged_prefix"
outside=$(grep -v "^$staged_prefix/" "$build/install_manifest.txt")
[ -z "$outside" ] || e2e_fail "installed outside the prefix: $outside"

# Without DESTDIR the prefix alone decides.
prefix=$E2E_WORK/prefix
cmake --install "$build" --prefix "$prefix" >"$E2E_WORK/install.log" 2>&1 ||
  e2e_fail "cmake --install --prefix failed: $(cat "$E2E_WORK/install.log")"
check_tree "$prefix" "prefix $prefix"

# The desktop entry, the metainfo and the icons agree on the id, and each icon has its size.
desktop=$prefix/share/applications/$app_id.desktop
grep -qx "Exec=zepa" "$desktop" || e2e_fail "the desktop entry does not start zepa from the PATH"
grep -qx "Icon=$app_id" "$desktop" || e2e_fail "the desktop entry's icon is not $app_id"
metainfo=$prefix/share/metainfo/$app_id.metainfo.xml
grep -q "<id>$app_id</id>" "$metainfo" || e2e_fail "the metainfo's id is not $app_id"
grep -q "<launchable type=\"desktop-id\">$app_id.desktop</launchable>" "$metainfo" ||
  e2e_fail "the metainfo does not launch $app_id.desktop"
for size in 48 64 128 256; do
  actual=$(identify -format '%wx%h' "$prefix/share/icons/hicolor/${size}x$size/apps/$app_id.png")
  [ "$actual" = "${size}x$size" ] || e2e_fail "the ${size}x$size icon is $actual"
done

# Started from elsewhere, the installed game shows its menu and its icon, and a click ends it.
e2e_start_x
cd /
e2e_start_game "$prefix/bin/zepa"
e2e_wait_window
e2e_wait_for "the installed game's menu" "$refs/menu.ppm" 10 20 227x327+32+152
[[ $(xprop -id "$E2E_WINDOW" _NET_WM_ICON 2>&1) == *"Icon ("* ]] || e2e_fail "the installed game's window has no icon"
xdotool mousemove 320 240 click 1
e2e_expect_exit 0

# A missing picture: the report names the folder of the executable first, then share/zepa/; the
# message box is closed with Return.
rm "$prefix/share/zepa/back.bmp"
e2e_start_game "$prefix/bin/zepa"
deadline=$((SECONDS + 10))
until grep -q "back.bmp" "$E2E_WORK/game.log" || [ $SECONDS -gt $deadline ]; do sleep 0.1; done
report=$(cat "$E2E_WORK/game.log")
first=$(grep -n -F "$prefix/bin/back.bmp" <<<"$report" | head -n1 | cut -d: -f1)
second=$(grep -n -F "$prefix/share/zepa/back.bmp" <<<"$report" | head -n1 | cut -d: -f1)
[ -n "$first" ] && [ -n "$second" ] && [ "$first" -lt "$second" ] ||
  e2e_fail "the report does not name $prefix/bin/back.bmp and then $prefix/share/zepa/back.bmp: $report"
e2e_answer_message_box 10
e2e_expect_exit nonzero
e2e_pass
