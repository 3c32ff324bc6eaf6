#!/usr/bin/env bash
# Builds the benchmark program if needed (Release, in build-bench/ or $ZEPA_BENCH_BUILD), runs it
# once with every benchmark repeated and the repetitions of all benchmarks interleaved, and prints
# a table of the figures and of the ratios between them, every ratio taken in this one run.
#   bench/run.sh [REPETITIONS]      (default 5)
# Times are CPU time of the benchmark's thread per iteration. A figure is the fastest of the
# repetitions: on a shared machine other work only ever adds time, and the fastest repetition is
# the one it disturbed least. Frames also show the median, which their targets are judged on.
# Exits 1 when a target is missed, 2 when a benchmark failed.
set -euo pipefail
cd "$(dirname "$0")/.."
repetitions=${1:-5}
build=${ZEPA_BENCH_BUILD:-build-bench}
. scripts/deps.sh
need_packages g++ cmake make libsdl2-dev libsdl2-mixer-dev libfluidsynth-dev libbenchmark-dev libgtest-dev
# Warnings are errors in test.sh's build; here they must not stop a measurement.
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DZEPA_WERROR=OFF -DZEPA_BUILD_BENCH=ON >/dev/null
cmake --build "$build" -j"$(nproc)" --target zepa_bench >/dev/null

csv=$(mktemp)
trap 'rm -f "$csv"' EXIT
"$build/bench/zepa_bench" --benchmark_format=csv --benchmark_repetitions="$repetitions" \
  --benchmark_enable_random_interleaving=true --benchmark_min_time=0.1 \
  >"$csv" 2>/dev/null

echo "Zepa benchmarks, $(date -u '+%Y-%m-%d %H:%M UTC'), $(nproc) cores: $(lscpu | sed -n 's/^Model name: *//p' | head -n1)"
echo "CPU time per iteration, fastest of $repetitions interleaved repetitions per benchmark"
awk -F, '
  function ns(t, unit) { return unit == "ms" ? t * 1e6 : unit == "us" ? t * 1e3 : unit == "s" ? t * 1e9 : t }
  NR > 1 {
    name = $1; gsub(/"/, "", name)
    if ($9 == "true") { failed[name] = 1; next }
    if (name ~ /_median$/) { sub(/_median$/, "", name); median[name] = ns($4, $5); next }
    if (name ~ /_(mean|stddev|cv)$/) next
    v = ns($4, $5)
    if (!(name in t) || v < t[name]) t[name] = v
  }
  function ms(name) { return t[name] / 1e6 }
  function verdict(ok) { if (!ok) missed++; else met++; return ok ? "met" : "MISSED" }
  function frame(label, name, limit) {
    if (!(name in t)) { printf "  %-44s %10s\n", label, "absent"; absent++; return }
    printf "  %-44s %8.3f %8.3f", label, ms(name), median[name] / 1e6
    if (limit > 0) printf "   target < %.1f ms (median): %s", limit, verdict(median[name] / 1e6 < limit)
    printf "\n"
  }
  function pair(label, what, least) {
    ours = "ours/" what; peer = "sdl/" what
    if (!(ours in t) || !(peer in t)) { printf "  %-36s %s\n", label, "absent"; absent++; return }
    r = t[peer] / t[ours]
    printf "  %-36s %10.2f %10.2f %8.1fx   target >= %gx: %s\n", label, t[ours] / 1e3, t[peer] / 1e3, r, least, verdict(r >= least)
  }
  END {
    for (f in failed) { printf "benchmark failed: %s\n", f; broken++ }
    print ""
    printf "%-46s %8s %8s\n", "Frames (in-memory host, real pictures)", "ms", "median"
    frame("mode-menu frame", "frame/menu", 0.3)
    frame("option-screen frame", "frame/option", 0)
    frame("busiest match frame, computer on 7 units", "frame/match/computer_units/7", 1.0)
    frame("busiest match frame, computer on 1 unit", "frame/match/computer_units/1", 1.0)
    frame("computer turn: 10 shots, 7 units scanned", "threat_scan/step_10_shots_7_units", 0)
    frame("match session: save", "session/save", 0)
    frame("match session: restore", "session/restore", 0)
    frame("restore and rerun 8 busiest frames", "session/restore_and_rerun_frames/8", 4.0)
    print ""
    printf "Primitives against SDL2 (same work)      ours us     SDL us  SDL/ours\n"
    pair("BlitKeyed 32x32", "blit_keyed_32x32", 1)
    pair("BlitScaledKeyed 16x16 -> 640x480", "scaled_16x16_to_640x480", 3)
    pair("BlitScaledKeyed 21x21 -> 64x128", "scaled_21x21_to_64x128", 3)
    pair("all stretched copies of a frame", "list_scaled", 3)
    pair("all keyed copies of a frame", "list_keyed", 1)
    pair("BlitBackground", "background", 1)
    pair("DrawRoundedPanel 230x400 solid", "panel_230x400/style/0", 1)
    pair("DrawRoundedPanel 230x400 hatched", "panel_230x400/style/4", 1)
    print ""
    print "Limit"
    if (("ours/background" in t) && ("limit/memcpy_640x480x2" in t)) {
      r = t["ours/background"] / t["limit/memcpy_640x480x2"]
      printf "  %-36s %10.2f us, memcpy %.2f us: %.2fx   target <= 1.5x: %s\n", "BlitBackground against memcpy", \
        t["ours/background"] / 1e3, t["limit/memcpy_640x480x2"] / 1e3, r, verdict(r <= 1.5)
    } else { print "  absent"; absent++ }
    print ""
    printf "targets: %d met, %d missed\n", met, missed
    if (broken || absent) exit 2
    exit missed ? 1 : 0
  }
' "$csv"
