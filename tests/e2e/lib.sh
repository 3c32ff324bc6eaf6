# Shared machinery of the end-to-end cases, sourced by each case script: a private X server per
# case, the game started in it, screenshots compared with reference pictures, keys held with
# xdotool, and on failure the last screenshot and the game's output kept as artifacts.
#
# A case calls e2e_begin NAME SECONDS ARTIFACT_ROOT first. Everything it starts is ended by pid
# when the case ends, however it ends; a case that runs past its time is failed and cleaned up.

E2E_PIDS=()
E2E_FAILED=0
# Files a failing case keeps beside its screenshots (replays, logs).
E2E_KEEP=()

e2e_log() { echo "[$(date +%T.%3N)] $*"; }

e2e_begin() {
  E2E_NAME=$1
  E2E_LIMIT=$2
  E2E_ARTIFACTS=$3/$E2E_NAME
  for tool in Xvfb xdotool import compare xwininfo; do
    command -v "$tool" >/dev/null || { echo "FAIL: $tool is missing (bash test.sh installs xvfb, xdotool, imagemagick and x11-utils)"; exit 1; }
  done
  rm -rf "$E2E_ARTIFACTS"
  E2E_WORK=$(mktemp -d "${TMPDIR:-/tmp}/zepa-e2e-$E2E_NAME.XXXXXX")
  E2E_SHOTS=0
  E2E_LAST_SHOT=
  trap e2e_cleanup EXIT
  trap 'e2e_fail "did not finish within ${E2E_LIMIT}s"' USR1
  trap 'e2e_fail "stopped from outside"' TERM INT
  # The watchdog signals the case; the case's trap then fails it and ends what it started.
  local case_pid=$$
  (sleep "$E2E_LIMIT" && kill -USR1 "$case_pid") >/dev/null 2>&1 &
  E2E_WATCHDOG=$!
}

e2e_cleanup() {
  local status=$?
  trap - EXIT USR1 TERM INT
  [ -n "${E2E_WATCHDOG:-}" ] && kill "$E2E_WATCHDOG" 2>/dev/null
  local pid
  for pid in "${E2E_PIDS[@]}"; do kill -CONT "$pid" 2>/dev/null; kill "$pid" 2>/dev/null; done
  for pid in "${E2E_PIDS[@]}"; do
    for _ in $(seq 20); do kill -0 "$pid" 2>/dev/null || break; sleep 0.05; done
    kill -9 "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
  done
  # A case that changed the machine (installed a package) undoes it here.
  [ -n "${E2E_UNDO:-}" ] && "$E2E_UNDO"
  [ -n "${E2E_WORK:-}" ] && rm -rf "$E2E_WORK"
  exit "$status"
}

# Fails the case: keeps the last screenshot, a fresh one of the screen and the game's output.
e2e_fail() {
  echo "FAIL ($E2E_NAME): $*"
  if [ "$E2E_FAILED" -eq 0 ]; then
    E2E_FAILED=1
    mkdir -p "$E2E_ARTIFACTS"
    [ -n "$E2E_LAST_SHOT" ] && [ -f "$E2E_LAST_SHOT" ] && cp "$E2E_LAST_SHOT" "$E2E_ARTIFACTS/last-compared.png"
    [ -n "${DISPLAY:-}" ] && timeout 5 import -window root "$E2E_ARTIFACTS/screen-at-failure.png" 2>/dev/null
    [ -f "$E2E_WORK/game.log" ] && cp "$E2E_WORK/game.log" "$E2E_ARTIFACTS/game.log"
    local kept
    for kept in "${E2E_KEEP[@]}"; do [ -f "$kept" ] && cp "$kept" "$E2E_ARTIFACTS/"; done
    echo "$*" >"$E2E_ARTIFACTS/reason.txt"
    echo "artifacts kept in $E2E_ARTIFACTS"
    # For a debugger: what the case started stays alive this long before it is ended.
    if [ -n "${E2E_HOLD_ON_FAIL:-}" ]; then
      echo "holding for $E2E_HOLD_ON_FAIL s: pids ${E2E_PIDS[*]}"
      [ -n "${E2E_WATCHDOG:-}" ] && kill "$E2E_WATCHDOG" 2>/dev/null
      sleep "$E2E_HOLD_ON_FAIL"
    fi
  fi
  exit 1
}

# A private X server, by default at the game's own size, so screen pixels are the game's pixels;
# SIZE (WxH) for another screen. Sets E2E_X_PID.
e2e_start_x() {
  local display_file=$E2E_WORK/display size=${1:-640x480}
  rm -f "$display_file"
  Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp -noreset 3>"$display_file" >"$E2E_WORK/xvfb.log" 2>&1 &
  E2E_X_PID=$!
  E2E_PIDS+=($!)
  for _ in $(seq 100); do
    [ -s "$display_file" ] && break
    sleep 0.05
  done
  [ -s "$display_file" ] || e2e_fail "Xvfb did not start: $(cat "$E2E_WORK/xvfb.log")"
  export DISPLAY=:$(head -n1 "$display_file")
  e2e_log "X server on $DISPLAY"
}

# Starts the game (E2E_GAME, or the first argument) with a silent audio driver; further
# arguments are VAR=value settings for its environment.
# e2e_start_game [GAME [VAR=VALUE ...] [-- ARGUMENT ...]]: the environment settings go before the
# game, the arguments after it.
e2e_start_game() {
  local game=${1:-$E2E_GAME}
  shift || true
  local settings=()
  while [ $# -gt 0 ] && [ "$1" != -- ]; do
    settings+=("$1")
    shift
  done
  [ "${1:-}" = -- ] && shift
  env SDL_AUDIODRIVER=dummy "${settings[@]}" "$game" "$@" >"$E2E_WORK/game.log" 2>&1 &
  E2E_GAME_PID=$!
  E2E_PIDS+=("$E2E_GAME_PID")
  e2e_log "started $game (pid $E2E_GAME_PID)"
}

e2e_game_running() { kill -0 "$E2E_GAME_PID" 2>/dev/null; }

# Waits for the game's window to be shown; sets E2E_WINDOW.
e2e_wait_window() {
  local seconds=${1:-10}
  local deadline=$((SECONDS + seconds))
  while [ $SECONDS -le $deadline ]; do
    E2E_WINDOW=$(xdotool search --onlyvisible --pid "$E2E_GAME_PID" 2>/dev/null | head -n1)
    if [ -n "$E2E_WINDOW" ]; then
      e2e_log "game window $E2E_WINDOW"
      return 0
    fi
    e2e_game_running || e2e_fail "the game ended before showing its window: $(cat "$E2E_WORK/game.log")"
    sleep 0.1
  done
  e2e_fail "the game showed no window within ${seconds}s"
}

# Takes a screenshot of the whole screen into E2E_SHOT (a new file each time).
e2e_shot() {
  E2E_SHOTS=$((E2E_SHOTS + 1))
  E2E_SHOT=$E2E_WORK/shot-$E2E_SHOTS.png
  import -window root "$E2E_SHOT" 2>>"$E2E_WORK/import.log" || e2e_fail "cannot take a screenshot: $(tail -n1 "$E2E_WORK/import.log")"
  E2E_LAST_SHOT=$E2E_SHOT
}

# Prints how many pixels of the region GEOMETRY (WxH+X+Y) differ between two pictures by more
# than the rounding of a 16-bit colour to 24 bits.
e2e_diff() {
  local a=$1 b=$2 geometry=$3 out
  out=$(compare -metric AE -fuzz 3% "$a[$geometry]" "$b[$geometry]" null: 2>&1)
  if [[ $out =~ ^[0-9.e+]+$ ]]; then
    printf '%.0f\n' "$out"
  else
    echo "compare failed: $out" >&2
    echo 999999999
  fi
}

# Waits until a screenshot matches REFERENCE in every region given (WxH+X+Y each), allowing
# MAX_DIFFERENT pixels per region. Fails the case with DESCRIPTION after SECONDS.
e2e_wait_for() {
  local description=$1 reference=$2 seconds=$3 max_different=$4
  shift 4
  local deadline=$((SECONDS + seconds)) shot geometry different worst
  while :; do
    e2e_shot
    shot=$E2E_SHOT
    worst=0
    for geometry in "$@"; do
      different=$(e2e_diff "$shot" "$reference" "$geometry")
      [ "$different" -gt "$worst" ] && worst=$different
      [ "$different" -gt "$max_different" ] && break
    done
    if [ "$worst" -le "$max_different" ]; then
      e2e_log "seen: $description"
      return 0
    fi
    [ $SECONDS -ge $deadline ] && e2e_fail "not seen within ${seconds}s: $description ($worst pixels differ from $(basename "$reference") in $geometry)"
    e2e_game_running || e2e_fail "the game ended while waiting for: $description"
    sleep 0.2
  done
}

# Holds a key for SECONDS. One xdotool process presses and releases, so a busy machine cannot
# stretch the hold; the game keeps a press until its next keyboard read, so even a short one counts.
e2e_hold() {
  xdotool keydown "$1" sleep "$2" keyup "$1"
}

# How long "at once" may take when seen from outside. The game itself ends within a frame; the
# rest is the kernel ending the process and this shell noticing, which on a machine running the
# whole suite side by side has been seen to take over a second. A game that does not end at all
# still fails.
E2E_PROMPT_MS=4000

# Waits for the game to end with STATUS (a number, or "nonzero") within MILLISECONDS of the call
# (E2E_PROMPT_MS unless given). The loop forks nothing but its sleep, so that a busy machine does
# not stretch it further.
e2e_expect_exit() {
  local expected=$1 limit_us=$((${2:-$E2E_PROMPT_MS} * 1000)) start=${EPOCHREALTIME/./} elapsed_ms status
  while e2e_game_running; do
    [ $((10#${EPOCHREALTIME/./} - 10#$start)) -gt "$limit_us" ] &&
      e2e_fail "the game was still running $((limit_us / 1000)) ms later"
    sleep 0.02
  done
  wait "$E2E_GAME_PID"
  status=$?
  elapsed_ms=$(e2e_ms_since "$start")
  e2e_log "the game ended with status $status after ${elapsed_ms} ms"
  if [ "$expected" = nonzero ]; then
    [ "$status" -ne 0 ] || e2e_fail "the game ended with status 0, expected a failure"
  else
    [ "$status" -eq "$expected" ] || e2e_fail "the game ended with status $status, expected $expected; output: $(cat "$E2E_WORK/game.log")"
  fi
}

e2e_ms_since() {
  local start=${1/./} now=${EPOCHREALTIME/./}
  echo $(((10#$now - 10#$start) / 1000))
}

# Top-level windows as "ID WIDTHxHEIGHT+X+Y NAME" lines.
e2e_windows() {
  xwininfo -root -children 2>/dev/null | awk '/^ +0x[0-9a-f]+ / {
      id = $1; name = ""; if (match($0, /"[^"]*"/)) name = substr($0, RSTART + 1, RLENGTH - 2)
      if (match($0, /[0-9]+x[0-9]+\+-?[0-9]+\+-?[0-9]+/)) print id, substr($0, RSTART, RLENGTH), name }'
}

# The message box: a viewable top-level window with the game's title that is not the game's
# screen. Prints "ID WIDTHxHEIGHT+X+Y", or nothing.
e2e_message_box() {
  local id geometry name
  while read -r id geometry name; do
    [ "$name" = Zepa ] && [[ $geometry != 640x480* ]] || continue
    xwininfo -id "$id" 2>/dev/null | grep -q IsViewable && echo "$id $geometry" && return
  done < <(e2e_windows)
}

# Waits for the message box, then answers it with Return until the game ends.
e2e_answer_message_box() {
  local seconds=$1 deadline=$((SECONDS + $1)) box="" w h x y
  while [ -z "$box" ]; do
    [ $SECONDS -le $deadline ] || e2e_fail "no message box within ${seconds}s"
    e2e_game_running || e2e_fail "the game ended without a message box: $(cat "$E2E_WORK/game.log")"
    box=$(e2e_message_box)
    sleep 0.1
  done
  e2e_log "message box: $box"
  e2e_shot
  # Without a window manager nobody gives the box the keyboard: point at it and focus it, then
  # press Return (again, should the box not have been listening yet).
  IFS='x+' read -r w h x y <<<"${box#* }"
  xdotool mousemove $((x + w / 2)) $((y + h / 3))
  while e2e_game_running && [ $SECONDS -le $deadline ]; do
    sleep 0.2
    xdotool windowfocus "${box%% *}" 2>/dev/null
    xdotool key Return
    sleep 0.3
  done
}

e2e_pass() {
  e2e_log "PASS ($E2E_NAME)"
  exit 0
}
