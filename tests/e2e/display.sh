#!/usr/bin/env bash
# The display on one screen size: the mode menu judged by zepa_e2e_display_check (picture size,
# centring, 4:3, the panel outlines where the scale puts them, hard edges), by default and with
# --integer-scale, each in its own X server without a window manager and with openbox; and once
# more through OpenGL (SDL_RENDER_DRIVER=opengl) at 1366 x 768 and 1920 x 1080, the path of a
# machine with a graphics driver. Unasked, the game loads no OpenGL driver at all under Xvfb (an X
# server without direct rendering), and with SDL_RENDER_DRIVER=opengl it keeps the player's choice.
#   display.sh SIZE GAME CHECK_TOOL ARTIFACT_ROOT
# SIZE "window" instead runs the windowed case: --window opens a window of the largest whole
# multiple of 640 x 480 that fits, F11 and Alt+Enter go fullscreen and back, a resized window
# keeps the rules, a click still ends the game; with openbox, not the click that focuses it.
set -uo pipefail
here=$(dirname "$0")
. "$here/lib.sh"

size=$1
E2E_GAME=$2
check_tool=$3
artifact_root=$4

# Ends one started program by pid (the case's cleanup ends whatever is left).
stop() {
  kill "$1" 2>/dev/null
  for _ in $(seq 40); do kill -0 "$1" 2>/dev/null || break; sleep 0.05; done
  kill -9 "$1" 2>/dev/null
  wait "$1" 2>/dev/null
}

start_wm() {
  openbox --sm-disable >"$E2E_WORK/openbox.log" 2>&1 &
  E2E_WM_PID=$!
  E2E_PIDS+=($!)
  for _ in $(seq 100); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && return 0
    sleep 0.05
  done
  e2e_fail "openbox did not start: $(cat "$E2E_WORK/openbox.log")"
}

# Takes screenshots (of the whole screen, or of WINDOW) until the checker passes one.
wait_for_picture() {
  local what=$1 mode=$2 seconds=$3 window=${4:-root} deadline=$((SECONDS + $3)) status shot
  while :; do
    E2E_SHOTS=$((E2E_SHOTS + 1))
    shot=$E2E_WORK/shot-$E2E_SHOTS.ppm
    if [ "$window" = root ]; then
      import -window root -depth 8 "ppm:$shot" 2>>"$E2E_WORK/import.log"
    else
      import -window "$window" -depth 8 "ppm:$shot" 2>>"$E2E_WORK/import.log"
    fi
    E2E_LAST_SHOT=$shot
    "$check_tool" "$shot" "$mode" >"$E2E_WORK/check.log" 2>&1
    status=$?
    if [ $status -eq 0 ]; then
      sed 's/^/    /' "$E2E_WORK/check.log"
      e2e_log "seen: $what"
      return 0
    fi
    e2e_game_running || e2e_fail "the game ended while waiting for: $what; $(cat "$E2E_WORK/game.log")"
    # The first frames may still be on their way; a wrong picture is judged only at the end.
    [ $SECONDS -ge $deadline ] && e2e_fail "$what: $(cat "$E2E_WORK/check.log")"
    sleep 0.2
  done
}

# The game window's size and place on the screen, as WIDTHxHEIGHT+X+Y.
window_geometry() {
  xwininfo -id "$E2E_WINDOW" | awk '/Absolute upper-left X/ {x=$NF} /Absolute upper-left Y/ {y=$NF}
    /^ +Width:/ {w=$NF} /^ +Height:/ {h=$NF} END {print w "x" h "+" x "+" y}'
}

wait_for_geometry() {
  local what=$1 pattern=$2 deadline=$((SECONDS + 5)) geometry
  while :; do
    geometry=$(window_geometry)
    [[ $geometry == $pattern ]] && { e2e_log "$what: $geometry"; return 0; }
    [ $SECONDS -ge $deadline ] && e2e_fail "$what: the window is $geometry, expected $pattern"
    sleep 0.1
  done
}

# expect_opengl loaded|none: whether the running game has Mesa's OpenGL driver mapped.
expect_opengl() {
  local mapped=none
  grep -q -E 'libGLX_mesa|_dri\.so' "/proc/$E2E_GAME_PID/maps" 2>/dev/null && mapped=loaded
  [ "$mapped" = "$1" ] || e2e_fail "OpenGL driver expected $1, found $mapped: $(grep -o -E '[^/ ]*(GL|dri)[^/ ]*\.so' "/proc/$E2E_GAME_PID/maps" | sort -u | tr '\n' ' ')"
  e2e_log "OpenGL driver: $mapped"
}

# The focus click: another window takes the focus, then the game gets it back by a click on it
# (openbox focuses and passes the click on) and, a second time, through the window manager with a
# click 100 ms later. Both clicks are let go; the caller's click a moment later ends the game.
focus_click() {
  local x=$1 y=$2 other how
  xmessage -geometry +0+0 "elsewhere" >/dev/null 2>&1 &
  E2E_PIDS+=($!)
  for _ in $(seq 50); do
    other=$(xdotool search --onlyvisible --class xmessage 2>/dev/null | head -n1)
    [ -n "$other" ] && break
    sleep 0.1
  done
  [ -n "$other" ] || e2e_fail "xmessage showed no window"
  for how in click activate; do
    xdotool windowactivate --sync "$other" 2>/dev/null
    [ "$(xdotool getactivewindow)" != "$E2E_WINDOW" ] || e2e_fail "the game kept the focus"
    if [ $how = activate ]; then
      xdotool windowactivate "$E2E_WINDOW" 2>/dev/null
      sleep 0.1
    fi
    xdotool mousemove "$x" "$y" click 1
    sleep 0.6
    e2e_game_running || e2e_fail "the click on the game as it got the focus ($how) ended it: $(cat "$E2E_WORK/game.log")"
    [ "$(xdotool getactivewindow)" = "$E2E_WINDOW" ] || e2e_fail "the game did not get the focus back ($how)"
    e2e_log "the focus click was let go ($how)"
  done
}

case_size() {
  local wm mode
  for wm in none openbox; do
    e2e_start_x "$size"
    [ $wm = openbox ] && start_wm
    for mode in sharp integer opengl; do
      # The OpenGL path differs only in how the picture reaches the renderer: two sizes show it.
      [ $mode = opengl ] && { [ $wm != none ] || [[ $size != 1366x768 && $size != 1920x1080 ]]; } && continue
      case $mode in
        integer) e2e_start_game "$E2E_GAME" -- --integer-scale ;;
        opengl) e2e_start_game "$E2E_GAME" SDL_RENDER_DRIVER=opengl ;;
        *) e2e_start_game "$E2E_GAME" ;;
      esac
      e2e_wait_window
      wait_for_picture "the menu at $size, $mode scaling, window manager: $wm" ${mode/opengl/sharp} 10
      expect_opengl $([ $mode = opengl ] && echo loaded || echo none)
      stop "$E2E_GAME_PID"
    done
    [ $wm = openbox ] && stop "$E2E_WM_PID"
    stop "$E2E_X_PID"
  done
}

case_window() {
  local wm screen=1920x1080
  for wm in none openbox; do
    e2e_start_x $screen
    [ $wm = openbox ] && start_wm
    e2e_start_game "$E2E_GAME" -- --window
    e2e_wait_window
    # 1920 x 1080 holds 2 x 640 x 480 (3 x does not fit), title bar and all.
    wait_for_geometry "the window ($wm)" '1280x960+*'
    wait_for_picture "the menu in the window ($wm)" sharp 10 "$E2E_WINDOW"
    local g
    g=$(window_geometry)
    xdotool mousemove $((${g#*+} + 100)) 100 2>/dev/null
    xdotool windowfocus "$E2E_WINDOW" 2>/dev/null
    xdotool key F11
    wait_for_geometry "F11: fullscreen ($wm)" '1920x1080+0+0'
    wait_for_picture "the menu fullscreen after F11 ($wm)" sharp 10
    xdotool key F11
    wait_for_geometry "F11 again: the window ($wm)" '1280x960+*'
    wait_for_picture "the menu in the window again ($wm)" sharp 10 "$E2E_WINDOW"
    xdotool key alt+Return
    wait_for_geometry "Alt+Enter: fullscreen ($wm)" '1920x1080+0+0'
    xdotool key alt+Return
    wait_for_geometry "Alt+Enter again: the window ($wm)" '1280x960+*'
    # Made another size by hand, the window's picture follows by the same rules.
    xdotool windowsize "$E2E_WINDOW" 1000 700
    wait_for_geometry "the window resized ($wm)" '1000x700+*'
    wait_for_picture "the menu in the resized window ($wm)" sharp 10 "$E2E_WINDOW"
    # A click on the picture still ends the game; with a window manager, not the one that gives
    # the window the focus.
    g=$(window_geometry)
    IFS='x+' read -r w h x y <<<"$g"
    [ $wm = openbox ] && focus_click $((x + w / 2)) $((y + h / 2))
    xdotool mousemove $((x + w / 2)) $((y + h / 2)) click 1
    e2e_expect_exit 0
    [ $wm = openbox ] && stop "$E2E_WM_PID"
    stop "$E2E_X_PID"
  done
}

e2e_begin "display_$size" 120 "$artifact_root"
if [ "$size" = window ]; then case_window; else case_size; fi
e2e_pass
