#!/usr/bin/env bash
# Records a replay of the real game played by a script of keys: starts `zepa --record OUT` in a
# private X server, sends the steps, and waits for the game to end. The committed replays in
# tests/replays/ were made this way (their README lists the scripts).
#   tools/record_replay.sh ZEPA OUT.zrp [STEP ...]
# A STEP is one of: wait:SECONDS  down:KEY  up:KEY  tap:KEY (held for one 60 Hz frame and a bit)
#   click (a click on the game, which ends it)  repeat:N:STEPS (STEPS separated by commas)
# Needs xvfb and xdotool.
set -u
exe=$1
out=$2
shift 2
fd=$(mktemp)
Xvfb -displayfd 3 -screen 0 640x480x24 -nolisten tcp 3>"$fd" >/dev/null 2>&1 &
xp=$!
for _ in $(seq 50); do [[ -s $fd ]] && break; sleep 0.1; done
export DISPLAY=:$(head -n1 "$fd")
rm -f "$fd"
SDL_AUDIODRIVER=${SDL_AUDIODRIVER-dummy} "$exe" --record "$out" &
gp=$!
trap 'kill $gp $xp 2>/dev/null' EXIT
for _ in $(seq 100); do
  xdotool search --onlyvisible --pid $gp >/dev/null 2>&1 && break
  sleep 0.1
done
sleep 0.5

run_step() {
  local verb a b
  IFS=: read -r verb a b <<<"$1"
  case $verb in
    wait) sleep "$a" ;;
    down) xdotool keydown "$a" ;;
    up) xdotool keyup "$a" ;;
    tap) xdotool keydown "$a"; sleep 0.03; xdotool keyup "$a" ;;
    click) xdotool mousemove 100 100 click 1 ;;
    repeat)
      local i s
      for ((i = 0; i < a; i++)); do
        IFS=, read -ra inner <<<"$b"
        for s in "${inner[@]}"; do run_step "${s//;/:}"; done
      done
      ;;
    *) echo "unknown step $1" >&2 ;;
  esac
}
for step in "$@"; do run_step "$step"; done
wait $gp
status=$?
echo "game exited with status $status; replay in $out"
