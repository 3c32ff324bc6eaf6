#!/usr/bin/env bash
# Builds and runs the rollback measurement (Release, in build-bench/ or $ZEPA_BENCH_BUILD): a minute
# of play per network (round trip 20, 100 and 150 ms with +-20 ms jitter and 1, 5 and 10 % loss),
# in lockstep and with rollback side by side on the same modelled networks and inputs, on a
# virtual clock (a few seconds).
#   bench/measure_rollback.sh [SECONDS]     default 60 of play per network
# Exits 1 when rollback misses a target at 100 ms and 5 %.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${ZEPA_BENCH_BUILD:-build-bench}
. scripts/deps.sh
need_packages g++ cmake make libsdl2-dev libsdl2-mixer-dev libfluidsynth-dev libbenchmark-dev libgtest-dev
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DZEPA_WERROR=OFF -DZEPA_BUILD_BENCH=ON >/dev/null
cmake --build "$build" -j"$(nproc)" --target zepa_rollback_measure >/dev/null
exec "$build/bench/zepa_rollback_measure" "${1:-60}"
