#!/usr/bin/env bash
# One end-to-end case: the real game in its own X server, driven by xdotool, judged by
# screenshots compared with the headless host's reference pictures and by its exit status.
#   e2e.sh CASE GAME REFERENCE_FOLDER ARTIFACT_ROOT [CLOSE_TOOL]
# Cases: menu battle single option click alt_f4 close no_audio replay config.
set -uo pipefail
here=$(dirname "$0")
. "$here/lib.sh"

case_name=$1
E2E_GAME=$2
refs=$3
artifact_root=$4
close_tool=${5:-}

# Regions that do not depend on when a key was pressed. On the menus the words lie on the column
# panel; the item under the cursor trembles, the others stand still.
menu_still_single=(227x327+32+152)                 # cursor on "SINGLE": "BATTLE", "OPTION" and the panel below
menu_still_battle=(227x38+32+111 227x287+32+192)   # cursor on "BATTLE": "SINGLE", then "OPTION" and below
menu_still_option=(227x78+32+111 227x247+32+232)   # cursor on "OPTION": "SINGLE", "BATTLE", then below
option_still_player1=(227x287+32+192)              # cursor on "PLAYER1": "PLAYER2" and its device, "OK", "CANCEL"
option_player1=(227x75+32+112)                     # "PLAYER1" and its device, cursor elsewhere
option_still_ok=(227x151+32+112 227x167+32+312)    # cursor on "OK": both players and devices, "CANCEL"
whole=(640x480+0+0)
p2_fifth_ammo=(32x32+465+10)
arena_left=(150x160+100+240)

wait_for_menu() {
  e2e_wait_for "the mode menu, cursor on SINGLE" "$refs/menu.ppm" "${1:-10}" 20 "${menu_still_single[@]}"
}

start() {
  e2e_start_x
  e2e_start_game "$E2E_GAME" "$@"
  e2e_wait_window
  xdotool mousemove 320 240
}

case_menu() {
  start
  wait_for_menu
  local geometry
  geometry=$(xwininfo -id "$E2E_WINDOW" | awk '/-geometry/ {print $2}')
  [ "$geometry" = 640x480+0+0 ] || e2e_fail "the game window is $geometry, not the whole 640x480 screen"
  [[ $(xprop -id "$E2E_WINDOW" _NET_WM_ICON 2>&1) == *"Icon ("* ]] || e2e_fail "the game window has no icon (icon.bmp not found?)"
  # The desktop links the running window to its entry by the window's class.
  local entry_class window_class
  entry_class=$(sed -n 's/^StartupWMClass=//p' "$here/../../packaging/io.github.zepa.Zepa.desktop")
  window_class=$(xprop -id "$E2E_WINDOW" WM_CLASS 2>&1)
  [ -n "$entry_class" ] || e2e_fail "the desktop entry names no StartupWMClass"
  [ "$window_class" = "WM_CLASS(STRING) = \"$entry_class\", \"$entry_class\"" ] ||
    e2e_fail "the window's class is not the desktop entry's $entry_class: $window_class"
}

case_battle() {
  start
  wait_for_menu
  e2e_hold Down 0.05
  e2e_wait_for "the cursor on BATTLE" "$refs/menu-battle.ppm" 5 20 "${menu_still_battle[@]}"
  e2e_hold slash 0.1
  e2e_wait_for "both towers at rest in the arena" "$refs/battle-start.ppm" 8 20 "${whole[@]}"
  e2e_hold slash 0.1
  # The shot crosses in about 2.6 s; the won unit drops onto player 1's tower and the burst fades.
  e2e_wait_for "the hit: five units against three, six shots against four" "$refs/battle-hit.ppm" 15 20 "${whole[@]}"
}

case_single() {
  start
  wait_for_menu
  # The curtain lasts 16 frames, too short to catch by screenshots alone on a busy machine: the
  # game is let run a few frames at a time and frozen (SIGSTOP) for each screenshot.
  local burst=$E2E_WORK/burst i
  mkdir -p "$burst"
  xdotool keydown slash
  for i in $(seq -w 1 24); do
    sleep 0.03
    kill -STOP "$E2E_GAME_PID"
    import -window root "$burst/$i.png" 2>/dev/null
    kill -CONT "$E2E_GAME_PID"
    [ "$i" = 03 ] && xdotool keyup slash
  done
  # Player 1 presses nothing, so only the computer can spend player 2's ammunition.
  e2e_wait_for "the computer firing (player 2's fifth shot gone)" "$refs/background.ppm" 10 5 "${p2_fifth_ammo[@]}"
  e2e_wait_for "the arena behind the match" "$refs/background.ppm" 1 3600 "${arena_left[@]}"
  # Its shots knock out player 1's four units one by one; then the mode menu is back.
  wait_for_menu 60
  # The curtain's halves carry the middle of the arena picture to the edges: a frame of width t
  # is found by its first 41 columns, then checked on both halves. Two frames, the second wider,
  # show it closing.
  local shot t seen="" found=0
  for shot in "$burst"/*.png; do
    [ $found -lt 2 ] || break
    for t in $(seq 41 20 301); do
      [ "$(e2e_diff "$shot" "$refs/curtain-$t.ppm" 41x480+0+0)" -le 20 ] || continue
      if [ "$(e2e_diff "$shot" "$refs/curtain-$t.ppm" "${t}x480+0+0")" -le $((t * 480 / 1000)) ] &&
        [ "$(e2e_diff "$shot" "$refs/curtain-$t.ppm" "${t}x480+$((640 - t))+0")" -le $((t * 480 / 1000)) ]; then
        seen+=" $t"
        found=$((found + 1))
      fi
      break
    done
  done
  E2E_LAST_SHOT=$(ls "$burst"/*.png | tail -n1)
  [ $found -ge 2 ] || e2e_fail "the screenshots did not show the curtain closing (widths seen:${seen:- none})"
  local widths=($seen)
  [ "${widths[1]}" -gt "${widths[0]}" ] || e2e_fail "the curtain did not close: widths$seen"
  e2e_log "curtain frames seen, by width:$seen"
}

case_option() {
  start
  wait_for_menu
  # Up brings the cursor back the way Down moved it.
  e2e_hold Down 0.05
  e2e_wait_for "the cursor on BATTLE" "$refs/menu-battle.ppm" 5 20 "${menu_still_battle[@]}"
  e2e_hold Up 0.05
  wait_for_menu 5
  open_option_screen
  e2e_hold slash 0.05
  e2e_hold Down 0.05
  e2e_wait_for "PLAYER1 on JOY1" "$refs/option-joy1.ppm" 5 20 "${option_player1[@]}"
  e2e_hold Down 0.05
  e2e_wait_for "the cursor on OK, JOY1 against KEY2" "$refs/option-ok.ppm" 5 20 "${option_still_ok[@]}"
  e2e_hold slash 0.05
  e2e_wait_for "the mode menu again after OK" "$refs/menu.ppm" 5 20 "${menu_still_single[@]}"
  # Opened again, the screen shows the stored choice.
  open_option_screen
  e2e_hold Down 0.05
  e2e_wait_for "PLAYER1 still on JOY1 after OK" "$refs/option-joy1.ppm" 5 20 "${option_player1[@]}"
}

# From the mode menu with the cursor on "SINGLE" to the option screen, each step seen.
open_option_screen() {
  e2e_hold Down 0.05
  e2e_wait_for "the cursor on BATTLE" "$refs/menu-battle.ppm" 5 20 "${menu_still_battle[@]}"
  e2e_hold Down 0.05
  e2e_wait_for "the cursor on OPTION" "$refs/menu-option.ppm" 5 20 "${menu_still_option[@]}"
  e2e_hold slash 0.05
  e2e_wait_for "the option screen" "$refs/option-open.ppm" 5 20 "${option_still_player1[@]}"
}

case_click() {
  start
  wait_for_menu
  xdotool click 1
  e2e_expect_exit 0 1000
}

case_alt_f4() {
  start
  wait_for_menu
  e2e_hold F4 0.3
  e2e_game_running || e2e_fail "F4 alone ended the game"
  xdotool keydown Alt_L keydown F4
  e2e_expect_exit 0 1000
  xdotool keyup F4 keyup Alt_L
}

case_close() {
  [ -x "$close_tool" ] || e2e_fail "no close-request tool given"
  start
  wait_for_menu
  "$close_tool" "$E2E_WINDOW" || e2e_fail "cannot send the close request"
  e2e_expect_exit 0 1000
}

# A recorded session watched in the window: it plays by itself at its own pace, the keyboard
# changes nothing of it, and the game ends where the recording does (this one is the first 300
# frames of a session, cut short).
case_replay() {
  local replay=$here/../fuzz/replay-corpus/option_first_300_frames.zrp
  start -- --replay "$replay"
  wait_for_menu
  e2e_hold Down 0.05
  e2e_hold slash 0.05
  e2e_wait_for "the recorded session on the option screen" "$refs/option-open.ppm" 8 20 "${option_still_player1[@]}"
  e2e_expect_exit 0 8000
  grep -q "out of step" "$E2E_WORK/game.log" && e2e_fail "the replay went out of step: $(cat "$E2E_WORK/game.log")"
  return 0
}

case_no_audio() {
  e2e_start_x
  e2e_start_game "$E2E_GAME" SDL_AUDIODRIVER=nonexistent
  # The game window never shows: the check comes before the display is opened.
  (while :; do
    [ -z "$(xdotool search --onlyvisible --pid "$E2E_GAME_PID" 2>/dev/null)" ] || echo shown >"$E2E_WORK/game-window"
    sleep 0.05
  done) &
  E2E_PIDS+=($!)
  e2e_answer_message_box 10
  [ "$(e2e_diff "$E2E_SHOT" "$refs/menu.ppm" "${menu_still_single[0]}")" -gt 1000 ] || e2e_fail "the menu was on the screen behind the message"
  e2e_expect_exit nonzero 2000
  [ ! -e "$E2E_WORK/game-window" ] || e2e_fail "the game window appeared"
  [ -z "$(e2e_message_box)" ] || e2e_fail "the message box is still on the screen"
}

# A configuration file with bad lines, then a pipe of that name nobody writes to: each costs a
# warning on stderr, and the game starts all the same.
case_config() {
  local config=$E2E_WORK/config
  local file=$config/zepa/zepa.conf
  mkdir -p "$config/zepa"
  printf '# settings\nwindw = true\nmusic = false\n' >"$file"
  start XDG_CONFIG_HOME="$config"
  wait_for_menu
  grep -qxF "zepa: $file:2: unknown key 'windw'; line ignored" "$E2E_WORK/game.log" ||
    e2e_fail "no warning about line 2 on stderr: $(cat "$E2E_WORK/game.log")"
  xdotool click 1
  e2e_expect_exit 0 1000

  rm "$file"
  mkfifo "$file"
  e2e_start_game "$E2E_GAME" XDG_CONFIG_HOME="$config"
  e2e_wait_window
  wait_for_menu
  grep -qxF "zepa: $file: is not a regular file; ignored" "$E2E_WORK/game.log" ||
    e2e_fail "no warning about the pipe on stderr: $(cat "$E2E_WORK/game.log")"
  xdotool mousemove 320 240 click 1
  e2e_expect_exit 0 1000
}

e2e_begin "$case_name" 120 "$artifact_root"
declare -F "case_$case_name" >/dev/null || e2e_fail "no such case: $case_name"
"case_$case_name"
e2e_pass
