#!/usr/bin/env bash
# One end-to-end case: the real game in its own X server, driven by xdotool, judged by
# screenshots compared with the headless host's reference pictures and by its exit status.
#   e2e.sh CASE GAME REFERENCE_FOLDER ARTIFACT_ROOT [CLOSE_TOOL [AUDIO_PROBE [X_ERROR_TOOL [BUSY_MIX]]]]
# Cases: menu battle single option click alt_f4 close no_audio no_audio_no_sound replay config, the sound cases
# sound_menu sound_loop sound_shot sound_no_music sound_failures sound_busy_minute, which listen through SDL's
# file-writing audio driver with AUDIO_PROBE (audio_probe.cpp), and icons no_display box_signals
# x_lost x_error record.
set -uo pipefail
here=$(dirname "$0")
. "$here/lib.sh"

case_name=$1
E2E_GAME=$2
refs=$3
artifact_root=$4
close_tool=${5:-}
probe=${6:-}
x_error_tool=${7:-}
busy_mix=${8:-}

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
  e2e_expect_exit 0
}

case_alt_f4() {
  start
  wait_for_menu
  e2e_hold F4 0.3
  e2e_game_running || e2e_fail "F4 alone ended the game"
  xdotool keydown Alt_L keydown F4
  e2e_expect_exit 0
  xdotool keyup F4 keyup Alt_L
}

case_close() {
  [ -x "$close_tool" ] || e2e_fail "no close-request tool given"
  start
  wait_for_menu
  "$close_tool" "$E2E_WINDOW" || e2e_fail "cannot send the close request"
  e2e_expect_exit 0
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
  e2e_expect_exit 0 12000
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
  # The line on the error stream says it in English too, with SDL's reason and the way out.
  grep -q "^zepa: サウンドデバイスが使用中のため終了します The sound device could not be opened: ..*; --no-sound plays without sound" "$E2E_WORK/game.log" ||
    e2e_fail "no English line about the sound device: $(cat "$E2E_WORK/game.log")"
  [ "$(e2e_diff "$E2E_SHOT" "$refs/menu.ppm" "${menu_still_single[0]}")" -gt 1000 ] || e2e_fail "the menu was on the screen behind the message"
  e2e_expect_exit nonzero
  [ ! -e "$E2E_WORK/game-window" ] || e2e_fail "the game window appeared"
  [ -z "$(e2e_message_box)" ] || e2e_fail "the message box is still on the screen"
}

# A player who asked for no sound plays on a machine whose sound device cannot open: no check, no
# box, nothing said; by the option and by the configuration file.
case_no_audio_no_sound() {
  local config=$E2E_WORK/config how
  mkdir -p "$config/zepa"
  printf 'sound = false\n' >"$config/zepa/zepa.conf"
  e2e_start_x
  for how in option file; do
    if [ $how = option ]; then
      e2e_start_game "$E2E_GAME" SDL_AUDIODRIVER=nonexistent -- --no-sound
    else
      e2e_start_game "$E2E_GAME" SDL_AUDIODRIVER=nonexistent XDG_CONFIG_HOME="$config"
    fi
    e2e_wait_window
    xdotool mousemove 320 240
    wait_for_menu
    [ -z "$(e2e_message_box)" ] || e2e_fail "$how: a message box with no sound asked for"
    ! grep -qi "sound\|music" "$E2E_WORK/game.log" || e2e_fail "$how: the game spoke of sound: $(cat "$E2E_WORK/game.log")"
    xdotool click 1
    e2e_expect_exit 0
    e2e_log "$how: the menu without a sound device, and a clean end"
  done
}

# A copy of the game in a folder of its own, so that a case can put its own files beside it; the
# pictures of the build tree come along unless named (chr.bmp back.bmp icon.bmp) to be left out.
game_copy() {
  local dir=$E2E_WORK/game name
  rm -rf "$dir"
  mkdir -p "$dir"
  cp "$E2E_GAME" "$dir/zepa"
  for name in chr.bmp back.bmp icon.bmp; do
    [[ " $* " == *" $name "* ]] || cp "$(dirname "$E2E_GAME")/$name" "$dir/"
  done
  echo "$dir"
}

# A BMP of a 40-byte header whose width, height, planes and depth are FIELDS (printf escapes), with
# zero bytes up to SIZE in all.
tiny_bmp() {
  printf 'BM\x00\x00\x00\x00\x00\x00\x00\x00\x36\x00\x00\x00\x28\x00\x00\x00'"$1"
  head -c $(($2 - 30)) /dev/zero
}

# The icon is a nicety: no icon file, whatever it holds, may stop or slow start-up. A valid icon
# too large for one X request (which ended start-up with BadLength), headers claiming huge
# pictures in a few bytes (for which SDL's reader asked for gigabytes), and a FIFO, each leave the
# window manager's default icon; the game's own icon still shows.
case_icons() {
  e2e_start_x
  local dir icon
  dir=$(game_copy icon.bmp)
  for icon in large_2048 claims_65535 claims_1x1000000000 claims_32768_at_32_bits fifo own; do
    rm -f "$dir/icon.bmp"
    case $icon in
      large_2048) convert -size 2048x2048 xc:'#3060c0' BMP3:"$dir/icon.bmp" ;;
      claims_65535) tiny_bmp '\xff\xff\x00\x00\xff\xff\x00\x00\x01\x00\x18\x00' 60 >"$dir/icon.bmp" ;;
      claims_1x1000000000) tiny_bmp '\x01\x00\x00\x00\x00\xca\x9a\x3b\x01\x00\x18\x00' 88 >"$dir/icon.bmp" ;;
      claims_32768_at_32_bits) tiny_bmp '\x00\x80\x00\x00\x00\x80\x00\x00\x01\x00\x20\x00' 88 >"$dir/icon.bmp" ;;
      fifo) mkfifo "$dir/icon.bmp" ;;
      own) cp "$(dirname "$E2E_GAME")/icon.bmp" "$dir/" ;;
    esac
    e2e_log "icon: $icon ($(stat -c %s "$dir/icon.bmp") bytes)"
    e2e_start_game "$dir/zepa"
    e2e_wait_window 10
    wait_for_menu
    if [ $icon = own ]; then
      [[ $(xprop -id "$E2E_WINDOW" _NET_WM_ICON 2>&1) == *"Icon ("* ]] || e2e_fail "the game's own icon is not shown"
    else
      [[ $(xprop -id "$E2E_WINDOW" _NET_WM_ICON 2>&1) != *"Icon ("* ]] || e2e_fail "an icon was set from $icon"
    fi
    xdotool mousemove 320 240 click 1
    e2e_expect_exit 0
  done
}

# No display: the report "cannot open the display" and a failure status at once, instead of SDL's
# invisible stand-in drivers running forever; those still run when asked for by name.
case_no_display() {
  local how start status
  for how in unset nowhere; do
    start=$EPOCHREALTIME
    if [ $how = unset ]; then
      env -u DISPLAY -u WAYLAND_DISPLAY SDL_AUDIODRIVER=dummy timeout 10 "$E2E_GAME" >"$E2E_WORK/game.log" 2>&1
    else
      env -u WAYLAND_DISPLAY DISPLAY=:97531 SDL_AUDIODRIVER=dummy timeout 10 "$E2E_GAME" >"$E2E_WORK/game.log" 2>&1
    fi
    status=$?
    e2e_log "DISPLAY $how: status $status after $(e2e_ms_since "$start") ms: $(tail -n1 "$E2E_WORK/game.log")"
    [ $status -ne 124 ] || e2e_fail "DISPLAY $how: the game was still running after 10 s"
    [ $status -ne 0 ] || e2e_fail "DISPLAY $how: the game ended with status 0"
    grep -q '^zepa: cannot open the display' "$E2E_WORK/game.log" || e2e_fail "DISPLAY $how: no report: $(cat "$E2E_WORK/game.log")"
  done
  local driver
  for driver in dummy offscreen; do
    env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=$driver SDL_AUDIODRIVER=dummy "$E2E_GAME" >"$E2E_WORK/game.log" 2>&1 &
    E2E_GAME_PID=$!
    E2E_PIDS+=("$E2E_GAME_PID")
    sleep 1
    e2e_game_running || e2e_fail "SDL_VIDEODRIVER=$driver: the game did not run: $(cat "$E2E_WORK/game.log")"
    kill -TERM "$E2E_GAME_PID"
    e2e_expect_exit 0
  done
}

# The pids of the processes whose parent is PID.
children_of() { ps -o pid= --ppid "$1" 2>/dev/null | tr -d ' '; }
# Whether process PID still runs (a zombie waiting to be reaped does not).
alive() { local stat; stat=$(ps -o stat= -p "$1" 2>/dev/null) && [[ $stat != Z* ]]; }

# A fatal message box (no pictures beside the game) fits a 640 x 480 screen, and SIGTERM or SIGINT
# end the program at once, box and all; killed outright, the program takes its box along too.
case_box_signals() {
  e2e_start_x
  local dir signal box child w
  dir=$(game_copy chr.bmp back.bmp)
  for signal in TERM INT KILL; do
    e2e_start_game "$dir/zepa"
    local deadline=$((SECONDS + 10))
    box=""
    while [ -z "$box" ]; do
      [ $SECONDS -le $deadline ] || e2e_fail "no message box within 10 s: $(cat "$E2E_WORK/game.log")"
      e2e_game_running || e2e_fail "the game ended without a message box: $(cat "$E2E_WORK/game.log")"
      box=$(e2e_message_box)
      sleep 0.1
    done
    w=${box#* }
    w=${w%%x*}
    e2e_log "message box $box"
    [ "$w" -le 640 ] || e2e_fail "the message box is $w pixels wide, more than the 640 x 480 screen"
    grep -q 'Looked for it in every place' "$E2E_WORK/game.log" || e2e_fail "the places looked in are not on standard error"
    child=$(children_of "$E2E_GAME_PID")
    [ -n "$child" ] || e2e_log "the box has no child process of its own"
    kill -"$signal" "$E2E_GAME_PID"
    e2e_expect_exit nonzero
    deadline=$((SECONDS + 5))
    while [ -n "$(e2e_message_box)" ] || { [ -n "$child" ] && alive "$child"; }; do
      [ $SECONDS -le $deadline ] || e2e_fail "SIG$signal: the message box (process ${child:-?}) outlived the game"
      sleep 0.05
    done
    e2e_log "SIG$signal: the game and its box are gone"
  done
}

# A recording reaches the disk while the session runs: a hang-up ends the game and its recording
# as SIGTERM does, a game killed outright leaves a file that verifies as far as it goes, and a FIFO
# or a device is refused before any window appears (ZEPA_SIMULATE: the verifier).
case_record() {
  local simulate=${ZEPA_SIMULATE:-} replay=$E2E_WORK/session.zrp out size
  [ -x "$simulate" ] || e2e_fail "no verifier given (ZEPA_SIMULATE)"
  for ending in HUP KILL; do
    rm -f "$replay"
    start -- --record "$replay"
    wait_for_menu
    sleep 1.5
    size=$(stat -c %s "$replay")
    e2e_log "SIG$ending: $size bytes written while the game runs"
    [ "$size" -gt 200 ] || e2e_fail "only $size bytes reached the file while the game ran"
    kill -"$ending" "$E2E_GAME_PID"
    if [ $ending = HUP ]; then
      e2e_expect_exit 0
    else
      wait "$E2E_GAME_PID" 2>/dev/null
    fi
    out=$("$simulate" --verify "$replay" --assets "$E2E_GAME_DIR" 2>&1) || e2e_fail "SIG$ending: the file does not verify: $out"
    e2e_log "SIG$ending: $out"
    if [ $ending = HUP ]; then
      [[ $out == *"ended as recorded"* ]] || e2e_fail "the hang-up did not end the recording: $out"
    else
      [[ $out == *verified:* && $out != *"ended as recorded"* ]] || e2e_fail "a killed game's file: $out"
    fi
    kill "${E2E_PIDS[0]}" 2>/dev/null
    wait "${E2E_PIDS[0]}" 2>/dev/null
    E2E_PIDS=()
  done
  mkfifo "$E2E_WORK/fifo.zrp"
  local target
  for target in "$E2E_WORK/fifo.zrp" /dev/full; do
    e2e_start_x
    e2e_start_game "$E2E_GAME" -- --record "$target"
    e2e_expect_exit 1
    grep -q "^zepa: cannot record the session: $target: not a regular file" "$E2E_WORK/game.log" ||
      e2e_fail "--record $target: $(cat "$E2E_WORK/game.log")"
    [ -z "$(xdotool search --onlyvisible --pid "$E2E_GAME_PID" 2>/dev/null)" ] || e2e_fail "a window appeared"
  done
}

# The X server going away mid-run ends the game with its own report, not Xlib's text.
case_x_lost() {
  start
  wait_for_menu
  kill -9 "${E2E_PIDS[0]}"
  e2e_expect_exit 1
  grep -q '^zepa: lost the connection to the X server' "$E2E_WORK/game.log" || e2e_fail "no report of the lost connection: $(cat "$E2E_WORK/game.log")"
  ! grep -q 'XIO' "$E2E_WORK/game.log" || e2e_fail "Xlib's own text came: $(cat "$E2E_WORK/game.log")"
}

# An X protocol error ends the program with the game's report: the error handlers of the platform
# layer in a small program that makes a request the server must refuse.
case_x_error() {
  [ -x "$x_error_tool" ] || e2e_fail "no X error tool given"
  e2e_start_x
  "$x_error_tool" >"$E2E_WORK/game.log" 2>&1
  local status=$?
  e2e_log "status $status: $(cat "$E2E_WORK/game.log")"
  [ $status -eq 1 ] || e2e_fail "status $status, expected 1"
  grep -q '^zepa: the X server refused a request: BadWindow' "$E2E_WORK/game.log" || e2e_fail "not the game's report"
  ! grep -q 'X Error of failed request' "$E2E_WORK/game.log" || e2e_fail "Xlib's own text came"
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
  e2e_expect_exit 0

  rm "$file"
  mkfifo "$file"
  e2e_start_game "$E2E_GAME" XDG_CONFIG_HOME="$config"
  e2e_wait_window
  wait_for_menu
  grep -qxF "zepa: $file: is not a regular file; ignored" "$E2E_WORK/game.log" ||
    e2e_fail "no warning about the pipe on stderr: $(cat "$E2E_WORK/game.log")"
  xdotool mousemove 320 240 click 1
  e2e_expect_exit 0
}

# --- Sound: the game writes what it plays to $E2E_WORK/audio.raw, 16-bit stereo at 44.1 kHz, in
# real time from the moment the device opens, which is before the window shows.

sound_start() {
  [ -x "$probe" ] || e2e_fail "no audio probe given"
  E2E_AUDIO=$E2E_WORK/audio.raw
  e2e_start_x
  e2e_start_game "$E2E_GAME" SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$E2E_AUDIO" "$@"
  e2e_wait_window
  # The first menu frame comes after the window shows: sound heard within a second of the window
  # is heard within a second of that frame.
  E2E_WINDOW_AT=$(audio_now)
  e2e_log "window shown at ${E2E_WINDOW_AT} s of audio"
  xdotool mousemove 320 240
}

# Seconds of audio written so far.
audio_now() { awk -v b="$(stat -c %s "$E2E_AUDIO" 2>/dev/null || echo 0)" 'BEGIN { printf "%.3f", b / 176400 }'; }

# Waits until the audio reaches SECONDS.
audio_wait_until() {
  local until=$1 limit=$((SECONDS + ${2:-30}))
  while awk -v n="$(audio_now)" -v u="$until" 'BEGIN { exit !(n < u) }'; do
    [ $SECONDS -le $limit ] || e2e_fail "the audio output stopped growing at $(audio_now) s"
    e2e_game_running || e2e_fail "the game ended: $(cat "$E2E_WORK/game.log")"
    sleep 0.1
  done
}

plus() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", a + b }'; }
at_least() { awk -v a="$1" -v b="$2" 'BEGIN { exit !(a >= b) }'; }

case_sound_menu() {
  sound_start
  local to level
  to=$(plus "$E2E_WINDOW_AT" 1)
  audio_wait_until "$to"
  level=$("$probe" level "$E2E_AUDIO" "$E2E_WINDOW_AT" "$to")
  e2e_log "loudest 10 ms in the first second of the menu: $level dBFS"
  at_least "$level" -35 || e2e_fail "the menu was silent for a second (loudest $level dBFS)"
  wait_for_menu
}

case_sound_loop() {
  # SDL's disk driver writes a buffer every millisecond here instead of every 23: the minute of
  # audio takes seconds, all of it mixed by the game as it plays. The tune starts on a note, so its
  # first sound marks its start wherever the faster stream put it.
  sound_start SDL_DISKAUDIODELAY=1
  local start deadline=$((SECONDS + 30))
  until start=$("$probe" onset "$E2E_AUDIO"); do
    [ $SECONDS -le $deadline ] || e2e_fail "no sound in the first $(audio_now) s of audio"
    e2e_game_running || e2e_fail "the game ended: $(cat "$E2E_WORK/game.log")"
    sleep 0.1
  done
  # The tune is 36 bars at 140 a minute, 61.7 s.
  local from to level quiet
  from=$(plus "$start" 62.5)
  to=$(plus "$start" 64.5)
  audio_wait_until "$to" 90
  level=$("$probe" level "$E2E_AUDIO" "$from" "$to")
  quiet=$("$probe" quiet "$E2E_AUDIO" "$(plus "$start" 61)" "$to")
  e2e_log "tune started at $start s; after its length: loudest $level dBFS, quietest 10 ms from 61 s on $quiet dBFS"
  at_least "$level" -35 || e2e_fail "silent after the tune's length: the loop did not start again"
  at_least "$quiet" -90 || e2e_fail "a dropout to silence around the loop point ($quiet dBFS)"
}

case_sound_shot() {
  sound_start
  wait_for_menu
  e2e_hold Down 0.05
  e2e_wait_for "the cursor on BATTLE" "$refs/menu-battle.ppm" 5 20 "${menu_still_battle[@]}"
  e2e_hold slash 0.1
  e2e_wait_for "both towers at rest in the arena" "$refs/battle-start.ppm" 8 20 "${whole[@]}"
  local before pressed found score at
  before=$(audio_now)
  pressed=$(audio_now)
  e2e_hold slash 0.1
  audio_wait_until "$(plus "$pressed" 1.5)"
  # The shot's own samples, found in the mix over the music, after the press and not before it.
  found=$("$probe" find "$E2E_AUDIO" "$E2E_GAME_DIR/sfx_shot1.wav" "$(plus "$pressed" -0.1)" "$(plus "$pressed" 1.5)")
  read -r score at <<<"$found"
  e2e_log "player 1's shot: correlation $score at $at s (pressed at $pressed s)"
  at_least "$score" 0.6 || e2e_fail "no shot in the output after the press (best correlation $score)"
  found=$("$probe" find "$E2E_AUDIO" "$E2E_GAME_DIR/sfx_shot1.wav" "$(plus "$before" -2)" "$(plus "$before" -0.2)")
  read -r score at <<<"$found"
  e2e_log "before the press: correlation $score"
  at_least "$score" 0.6 && e2e_fail "the shot's samples were found before any shot ($score at $at s)"
  return 0
}

case_sound_no_music() {
  sound_start -- --no-music
  wait_for_menu
  local from to level
  from=$(audio_now)
  to=$(plus "$from" 1.5)
  audio_wait_until "$to"
  level=$("$probe" level "$E2E_AUDIO" 0 "$to")
  e2e_log "menu with --no-music: loudest $level dBFS"
  at_least "$level" -90 && e2e_fail "the menu is not silent with --no-music ($level dBFS)"
  # The effects stay: the cursor's step is heard.
  from=$(audio_now)
  e2e_hold Down 0.05
  audio_wait_until "$(plus "$from" 1)"
  level=$("$probe" level "$E2E_AUDIO" "$from" "$(plus "$from" 1)")
  e2e_log "after a cursor step: loudest $level dBFS"
  at_least "$level" -40 || e2e_fail "the cursor's step was not heard with --no-music"
}

# A busy minute of BATTLE with music (busy_mix.cpp: the game's own cues on the real sound output,
# paced by it, the disk driver running far faster than real time) never reaches full scale: no
# clipped frame, the peak at -1 dBFS or below.
case_sound_busy_minute() {
  [ -x "$probe" ] && [ -x "$busy_mix" ] || e2e_fail "no audio probe or busy-mix tool given"
  local figures clipped bursts peak
  SDL_DISKAUDIODELAY=1 "$busy_mix" "$E2E_GAME_DIR" 60 "$E2E_WORK/busy.raw" 2>"$E2E_WORK/busy.log" ||
    e2e_fail "the busy minute did not run: $(cat "$E2E_WORK/busy.log")"
  figures=$("$probe" clip "$E2E_WORK/busy.raw")
  read -r _ clipped _ bursts _ peak <<<"$figures"
  e2e_log "a busy minute: $(grep -E '^sfx_(shot|hit|drop|refused)' "$E2E_WORK/busy.log" | tr '\n' ' ')"
  e2e_log "$(grep '^limiter' "$E2E_WORK/busy.log"); $clipped clipped frames in $bursts bursts, peak $peak dBFS"
  [ "$(stat -c %s "$E2E_WORK/busy.raw")" -ge $((60 * 176400)) ] || e2e_fail "less than a minute was written"
  [ "$clipped" -eq 0 ] || e2e_fail "the busy minute clipped: $clipped frames in $bursts bursts"
  at_least -1 "$peak" || e2e_fail "the busy minute peaked at $peak dBFS, over -1"
}

# Each run: the game starts, shows the menu, says once what it lacks, and plays on.
expect_runs_on_saying() {
  local what=$1 pattern=$2 lines
  wait_for_menu
  sleep 0.5
  e2e_game_running || e2e_fail "$what: the game ended: $(cat "$E2E_WORK/game.log")"
  lines=$(grep -c '^zepa: ' "$E2E_WORK/game.log")
  [ "$lines" -eq 1 ] || e2e_fail "$what: $lines lines from the game, expected one: $(cat "$E2E_WORK/game.log")"
  grep -q "$pattern" "$E2E_WORK/game.log" || e2e_fail "$what: the line does not say '$pattern': $(cat "$E2E_WORK/game.log")"
  e2e_log "$what: $(grep '^zepa: ' "$E2E_WORK/game.log")"
  kill "$E2E_GAME_PID"
  wait "$E2E_GAME_PID" 2>/dev/null
}

case_sound_failures() {
  sound_start SDL_SOUNDFONTS=/nonexistent/soundfont.sf2
  expect_runs_on_saying "no soundfont" "no music: no General MIDI soundfont: SDL_SOUNDFONTS names /nonexistent/soundfont.sf2 (No such file or directory)$"
  # A copy of the game whose tune is damaged.
  local copy=$E2E_WORK/copy
  mkdir -p "$copy"
  cp "$E2E_GAME" "$E2E_GAME_DIR"/*.bmp "$E2E_GAME_DIR"/*.wav "$copy"/
  head -c 60 "$E2E_GAME_DIR/music002.Mid" >"$copy/music002.Mid"
  e2e_start_game "$copy/zepa" SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$E2E_WORK/audio2.raw"
  e2e_wait_window
  expect_runs_on_saying "a damaged tune" "no music: .*music002.Mid is not a MIDI file"
  # Tunes that froze the game at its first effect, FluidSynth's player spinning in the audio
  # callback: a valid header with one empty track, no tracks, and tempo 1 with notes in a loop.
  local tune notes
  notes=$(for _ in $(seq 1000); do printf '\\x60\\x90\\x3c\\x64'; done)
  for tune in empty_track no_tracks tempo_1; do
    case $tune in
      empty_track) printf 'MThd\x00\x00\x00\x06\x00\x00\x00\x01\x00\x60MTrk\x00\x00\x00\x04\x00\xff\x2f\x00' ;;
      no_tracks) printf 'MThd\x00\x00\x00\x06\x00\x01\x00\x00\x00\x60' ;;
      tempo_1) printf 'MThd\x00\x00\x00\x06\x00\x00\x00\x01\x00\x60MTrk\x00\x00\x0f\xab'
        printf '\x00\xff\x51\x03\x00\x00\x01'"$notes"'\x00\xff\x2f\x00' ;;
    esac >"$copy/music002.Mid"
    e2e_start_game "$copy/zepa" SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$E2E_WORK/audio-$tune.raw"
    e2e_wait_window
    xdotool mousemove 320 240
    wait_for_menu
    # The cursor's step is the first effect; the frames go on after it.
    e2e_hold Down 0.05
    e2e_wait_for "$tune: the cursor on BATTLE after its sound" "$refs/menu-battle.ppm" 5 20 "${menu_still_battle[@]}"
    sleep 0.5
    e2e_hold Up 0.05
    wait_for_menu 5
    [ "$(grep -c '^zepa: ' "$E2E_WORK/game.log")" -eq 1 ] &&
      grep -q "^zepa: no music: .*music002.Mid is not a MIDI file this game can play: " "$E2E_WORK/game.log" ||
      e2e_fail "$tune: not one line refusing the tune: $(cat "$E2E_WORK/game.log")"
    e2e_log "$tune: $(grep '^zepa: ' "$E2E_WORK/game.log")"
    kill "$E2E_GAME_PID"
    wait "$E2E_GAME_PID" 2>/dev/null
  done
}

E2E_GAME_DIR=$(dirname "$E2E_GAME")

e2e_begin "$case_name" 120 "$artifact_root"
declare -F "case_$case_name" >/dev/null || e2e_fail "no such case: $case_name"
"case_$case_name"
e2e_pass
