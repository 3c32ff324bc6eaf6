#!/usr/bin/env bash
# Measures the real game window under Xvfb against the bare presenting loop (bare_present.cpp) in
# the same X server and the same run: the game idling in the mode menu, and the bare loop that
# only presents an empty 640 x 480 frame 60 times a second, both fullscreen at the screen's size,
# the bare loop by the same path as the game took in that round (the window's image, or the
# renderer the game ended up with).
# The game is measured a second time with --no-music in the same rounds, so the tune's own cost
# (FluidSynth playing it through the mixer on SDL's dummy audio driver, which pulls samples in real
# time) is the difference.
#   bench/measure_window.sh [ROUNDS]     (default 3; the two programs take turns, round by round)
#   ZEPA_BENCH_SCREEN=WxH                the X server's screen (default 1920x1080, where the game
#                                        scales by 2.25, nearest to 3x and a smooth step down)
# For each program and round, over a window of 5 seconds that starts 1 second after its first
# frame:
#   - CPU time of all its threads (from /proc/PID/task/*/schedstat, in nanoseconds) as a share of
#     one core, and of its main thread alone (the rest is mostly the renderer's worker threads,
#     the same in both, and the noisiest part);
#   - presents per second, and the 99th percentile and the longest of the times between the
#     calls of consecutive presents, and the mean time spent inside a present call;
#   - from the launch to the first present;
#   - peak resident memory (VmHWM of /proc/PID/status) and the threads at the end.
# Presents are counted from outside the programs: the probe libzepa_present_probe.so is loaded
# with LD_PRELOAD into both alike and writes the time of every present (SDL_RenderPresent, or the
# window image's update) to a file named by ZEPA_PRESENT_LOG. Neither program is changed or reads a setting of its own; the probe
# costs both the same (one clock reading and one short write per frame).
# Builds what it needs (Release, in build-bench/ or $ZEPA_BENCH_BUILD); ZEPA_GAME_EXE=PATH measures
# another build of the game instead, e.g. one with a change to try. ZEPA_BEFORE_EXE=PATH measures
# an earlier build too, in the same rounds, and at 1920 x 1080 holds the game's CPU to two thirds
# of its. Exits 1 when a target is missed, 2 when a program could not be measured.
set -euo pipefail
cd "$(dirname "$0")/.."
rounds=${1:-3}
window_s=5
settle_s=1
build=${ZEPA_BENCH_BUILD:-build-bench}
. scripts/deps.sh
need_packages g++ cmake make libsdl2-dev libsdl2-mixer-dev libfluidsynth-dev timgm6mb-soundfont libbenchmark-dev libgtest-dev xvfb
# Warnings are errors in test.sh's build; here they must not stop a measurement.
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DZEPA_WERROR=OFF -DZEPA_BUILD_BENCH=ON >/dev/null
cmake --build "$build" -j"$(($(nproc) < 6 ? $(nproc) : 6))" --target zepa zepa_bare_present zepa_present_probe >/dev/null
game=${ZEPA_GAME_EXE:-$PWD/$build/zepa}
bare=$PWD/$build/bench/zepa_bare_present
probe=$PWD/$build/bench/libzepa_present_probe.so

work=$(mktemp -d)
fd=$work/display
screen=${ZEPA_BENCH_SCREEN:-1920x1080}
Xvfb -displayfd 3 -screen 0 "${screen}x24" -nolisten tcp 3>"$fd" >/dev/null 2>&1 &
xvfb=$!
pid=
cleanup() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null
  kill "$xvfb" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
for _ in $(seq 100); do [ -s "$fd" ] && break; sleep 0.05; done
[ -s "$fd" ] || { echo "Xvfb did not start"; exit 2; }
export DISPLAY=:$(head -n1 "$fd")
export SDL_AUDIODRIVER=dummy

now_ns() { date +%s%N; }

# The CPU time of every thread of a process so far, in nanoseconds.
cpu_ns() {
  local total=0 run
  for stat in /proc/"$1"/task/*/schedstat; do
    read -r run _ <"$stat" 2>/dev/null || continue
    total=$((total + run))
  done
  echo "$total"
}

# measure NAME EXE [ARGS...]: runs one program and appends one line of figures to $work/NAME.
measure() {
  local name=$1 exe=$2 log=$work/$1.presents
  shift 2
  : >"$log"
  local launched
  launched=$(now_ns)
  ZEPA_PRESENT_LOG=$log LD_PRELOAD=$probe "$exe" "$@" >"$work/$name.out" 2>&1 &
  pid=$!
  for _ in $(seq 1000); do [ -s "$log" ] && break; kill -0 "$pid" 2>/dev/null || break; sleep 0.01; done
  if [ ! -s "$log" ]; then
    echo "$name showed no frame:"; cat "$work/$name.out"; exit 2
  fi
  sleep "$settle_s"
  local cpu0 main0 t0 cpu1 main1 t1 hwm threads
  cpu0=$(cpu_ns "$pid"); read -r main0 _ </proc/"$pid"/task/"$pid"/schedstat; t0=$(now_ns)
  sleep "$window_s"
  cpu1=$(cpu_ns "$pid"); read -r main1 _ </proc/"$pid"/task/"$pid"/schedstat; t1=$(now_ns)
  hwm=$(sed -n 's/^VmHWM:[[:space:]]*\([0-9]*\) kB/\1/p' /proc/"$pid"/status)
  threads=$(sed -n 's/^Threads:[[:space:]]*\([0-9]*\)/\1/p' /proc/"$pid"/status)
  kill -TERM "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null || true
  pid=
  # Times in milliseconds relative to the launch, so that awk keeps sub-microsecond precision.
  # Frame-to-frame times are between the calls of consecutive presents; the first frame counts
  # as presented when its call returns.
  awk -v launched="$launched" -v t0="$t0" -v t1="$t1" -v cpu="$((cpu1 - cpu0))" -v main="$((main1 - main0))" -v hwm="$hwm" -v threads="$threads" '
    { t = ($1 - launched) / 1e6
      if (NR == 1) first = t + $2 / 1e6
      if (t >= (t0 - launched) / 1e6 && t <= (t1 - launched) / 1e6) {
        n++; spent += $2 / 1e6
        if (n > 1) gap[n - 1] = t - prev
        prev = t
      } }
    END {
      window = (t1 - t0) / 1e6
      m = n - 1
      for (i = 1; i <= m; i++) for (j = i + 1; j <= m; j++) if (gap[j] < gap[i]) { x = gap[i]; gap[i] = gap[j]; gap[j] = x }
      p99 = gap[int(0.99 * (m - 1)) + 1]
      printf "%.2f %.3f %.2f %.2f %.1f %.1f %.2f %.2f %d\n", 100 * cpu / (window * 1e6), n * 1000 / window, p99, gap[m], \
        first, hwm / 1024, spent / n, 100 * main / (window * 1e6), threads
    }' "$log" >>"$work/$name"
}

# The bare loop's path for the game's: "window image", or a renderer's name and its flags.
bare_path() {
  local path
  path=$(cat "$work/game.presents.renderer")
  [ "$path" = "window image" ] && echo window-image || echo "${path%%,*}"
}
for round in $(seq "$rounds"); do
  measure game "$game"
  measure bare "$bare" "$(bare_path)"
  measure quiet "$game" --no-music
  [ -n "${ZEPA_BEFORE_EXE:-}" ] && measure before "$ZEPA_BEFORE_EXE"
done

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
column() { awk -v c="$2" '{ print $c }' "$work/$1" | median; }

echo "Zepa window under Xvfb at $screen, $(date -u '+%Y-%m-%d %H:%M UTC'), $(nproc) cores: $(lscpu | sed -n 's/^Model name: *//p' | head -n1)"
echo "$rounds rounds, each a ${window_s} s window from ${settle_s} s after the first frame; medians of the rounds"
echo "renderer: bare loop $(cat "$work/bare.presents.renderer" 2>/dev/null), game $(cat "$work/game.presents.renderer" 2>/dev/null)"
echo
printf "  %-36s %10s %10s %10s\n" "" "bare loop" "game" "game-bare"
status=0
row() {  # label column format
  local b g
  b=$(column bare "$2"); g=$(column game "$2")
  printf "  %-36s %10.${3}f %10.${3}f %+10.${3}f\n" "$1" "$b" "$g" "$(awk -v a="$g" -v b="$b" 'BEGIN { print a - b }')"
}
row "CPU, % of one core" 1 1
row "  of which the main thread" 8 1
row "presents per second" 2 2
row "frame-to-frame, 99th percentile, ms" 3 2
row "frame-to-frame, longest, ms" 4 2
row "launch to first present, ms" 5 0
row "peak resident memory, MiB" 6 1
row "time inside a present call, mean, ms" 7 2
row "threads at the menu" 9 0
echo
check() {  # label ok
  if [ "$2" = 1 ]; then echo "  met     $1"; else echo "  MISSED  $1"; status=1; fi
}
cpu_b=$(column bare 1); cpu_g=$(column game 1)
fps_g=$(column game 2)
start_b=$(column bare 5); start_g=$(column game 5)
mem_b=$(column bare 6); mem_g=$(column game 6)
# The display's budgets (CPU and memory) are the game's without the tune; the tune has its own below.
cpu_q=$(column quiet 1)
check "CPU at most 5 points above the bare loop (--no-music)" "$(awk -v g="$cpu_q" -v b="$cpu_b" 'BEGIN { print (g - b <= 5) }')"
check "60 presents per second within 1 %" "$(awk -v f="$fps_g" 'BEGIN { print (f >= 59.4 && f <= 60.6) }')"
start_q=$(column quiet 5)
check "first present at most 20 ms later than the bare loop's (--no-music)" "$(awk -v g="$start_q" -v b="$start_b" 'BEGIN { print (g - b <= 20) }')"
# Larger screens need more than that for the window's image alone (33 MB at 3840 x 2160).
if [ $((${screen%x*} * ${screen#*x})) -le $((1920 * 1080)) ]; then
  check "peak resident memory at the menu under 50 MiB" "$(awk -v g="$mem_g" 'BEGIN { print (g < 50) }')"
fi
threads_b=$(column bare 9); threads_g=$(column game 9)
# The main thread, SDL's audio thread and its timer; no renderer's workers.
check "at most 3 threads more than the bare loop" "$(awk -v g="$threads_g" -v b="$threads_b" 'BEGIN { print (g - b <= 3) }')"
mem_q=$(column quiet 6)
check "peak resident memory at most 15 MiB above the bare loop (--no-music)" "$(awk -v g="$mem_q" -v b="$mem_b" 'BEGIN { print (g - b <= 15) }')"
echo
echo "  the tune: the game against itself with --no-music"
printf "  %-36s %10s %10s %10s\n" "" "no music" "music" "music cost"
music_row() {  # label column format
  local q g
  q=$(column quiet "$2"); g=$(column game "$2")
  printf "  %-36s %10.${3}f %10.${3}f %+10.${3}f\n" "$1" "$q" "$g" "$(awk -v a="$g" -v b="$q" 'BEGIN { print a - b }')"
}
music_row "CPU, % of one core" 1 1
music_row "peak resident memory, MiB" 6 1
music_row "launch to first present, ms" 5 0
check "music adds at most 2 points of one core" "$(awk -v g="$cpu_g" -v q="$cpu_q" 'BEGIN { print (g - q <= 2) }')"
check "music adds at most 16 MiB of peak resident memory" "$(awk -v g="$mem_g" -v q="$mem_q" 'BEGIN { print (g - q <= 16) }')"
echo
if [ -n "${ZEPA_BEFORE_EXE:-}" ]; then
  echo
  echo "  against the earlier build $ZEPA_BEFORE_EXE ($(cat "$work/before.presents.renderer" 2>/dev/null))"
  printf "  %-36s %10s %10s %10s\n" "" "before" "game" "game/before"
  before_row() {  # label column format
    local b g
    b=$(column before "$2"); g=$(column game "$2")
    printf "  %-36s %10.${3}f %10.${3}f %10.2f\n" "$1" "$b" "$g" "$(awk -v a="$g" -v b="$b" 'BEGIN { print (b > 0 ? a / b : 0) }')"
  }
  before_row "CPU, % of one core" 1 1
  before_row "  of which the main thread" 8 1
  before_row "launch to first present, ms" 5 0
  before_row "peak resident memory, MiB" 6 1
  before_row "threads at the menu" 9 0
  cpu_before=$(column before 1)
  # The target is set where the scaling is the work: the default 1920 x 1080.
  if [ "$screen" = 1920x1080 ]; then
    check "CPU at most two thirds of the earlier build's" "$(awk -v g="$cpu_g" -v b="$cpu_before" 'BEGIN { print (g <= b * 2 / 3) }')"
  fi
fi
echo
echo "each round (CPU %, presents/s, p99 ms, longest ms, first present ms, peak MiB, in present ms,"
echo "main thread CPU %, threads):"
paste -d' ' <(sed 's/^/  bare: /' "$work/bare") <(sed 's/^/  game: /' "$work/game") <(sed 's/^/  no music: /' "$work/quiet")
[ -n "${ZEPA_BEFORE_EXE:-}" ] && sed 's/^/  before: /' "$work/before"
exit $status
