#!/usr/bin/env bash
# Takes the X server away at a random moment of the game's start-up, again and again, and counts
# how the game ends. The sound ending is status 1 with the game's own one-line report of the lost
# connection (or 0 when it had not yet reached the display); a crash (status 139, SIGSEGV, or any
# other signal) or a game still running 10 s later is a fault.
#   bench/kill_x_at_start.sh [TRIES]    (default 70)
#   ZEPA_KILL_WINDOW_MS=N               the server is killed 0..N ms after the launch (default 600)
#   ZEPA_KILL_SIGNAL=SIG                how it is killed (default KILL; TERM lets it close cleanly)
# Builds the release game (in build-bench/ or $ZEPA_BENCH_BUILD); ZEPA_GAME_EXE=PATH tries another
# build. Prints the count of each ending, by when the server went, and exits 1 when any try
# crashed or hung.
set -uo pipefail
cd "$(dirname "$0")/.."
tries=${1:-70}
window_ms=${ZEPA_KILL_WINDOW_MS:-600}
signal=${ZEPA_KILL_SIGNAL:-KILL}
build=${ZEPA_BENCH_BUILD:-build-bench}
. scripts/deps.sh
need_packages g++ cmake make libsdl2-dev libsdl2-mixer-dev libfluidsynth-dev timgm6mb-soundfont libbenchmark-dev libgtest-dev xvfb
if [ -z "${ZEPA_GAME_EXE:-}" ]; then
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DZEPA_WERROR=OFF -DZEPA_BUILD_BENCH=ON >/dev/null || exit 2
  cmake --build "$build" -j"$(($(nproc) < 6 ? $(nproc) : 6))" --target zepa >/dev/null || exit 2
fi
game=${ZEPA_GAME_EXE:-$PWD/$build/zepa}

work=$(mktemp -d)
xvfb=
pid=
cleanup() {
  [ -n "$pid" ] && kill -9 "$pid" 2>/dev/null
  [ -n "$xvfb" ] && kill -9 "$xvfb" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
# A crash is counted, not kept.
ulimit -c 0

declare -A endings
crashes=0
for try in $(seq "$tries"); do
  rm -f "$work/display"
  Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp -noreset 3>"$work/display" >/dev/null 2>&1 &
  xvfb=$!
  for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.02; done
  [ -s "$work/display" ] || { echo "Xvfb did not start"; exit 2; }
  delay=$((RANDOM % window_ms))
  DISPLAY=:$(head -n1 "$work/display") SDL_AUDIODRIVER=dummy "$game" >"$work/game.log" 2>&1 &
  pid=$!
  sleep "$(printf '0.%03d' "$delay")" 2>/dev/null || sleep "$(awk -v d="$delay" 'BEGIN { print d / 1000 }')"
  kill -"$signal" "$xvfb" 2>/dev/null
  wait "$xvfb" 2>/dev/null
  xvfb=
  status=hung
  for _ in $(seq 200); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.05
  done
  if kill -0 "$pid" 2>/dev/null; then
    kill -9 "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
  else
    wait "$pid"
    status=$?
  fi
  pid=
  bucket=$((delay / 100 * 100))
  case $status in
    0 | 1) ;;
    *)
      crashes=$((crashes + 1))
      echo "try $try: killed after $delay ms, status $status: $(head -c 300 "$work/game.log" | tr '\n' ' ')"
      ;;
  esac
  endings["$status $bucket"]=$((${endings["$status $bucket"]:-0} + 1))
done

echo "Zepa's start-up with the X server killed ($signal) 0-$window_ms ms after the launch: $tries tries, $game"
echo "  status  killed after (ms)  tries"
for key in "${!endings[@]}"; do
  read -r status bucket <<<"$key"
  printf "  %-6s  %4d-%-4d           %5d\n" "$status" "$bucket" "$((bucket + 99))" "${endings[$key]}"
done | sort -k1,1 -k2,2n
echo "crashed or hung: $crashes of $tries"
[ "$crashes" -eq 0 ]
