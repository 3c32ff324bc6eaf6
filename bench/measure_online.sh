#!/usr/bin/env bash
# Builds and runs the online measurement (Release, in build-bench/ or $ZEPA_BENCH_BUILD): a minute
# of lockstep play over each network of the table (round trip 20, 100 and 150 ms with +-20 ms
# jitter and 1, 5 and 10 % loss, and the loopback), modelled on a virtual clock (under a second),
# or with --enet over real ENet on the loopback through the end-to-end tests' UDP relay, every
# network at once in real time (SECONDS and a few more).
#   bench/measure_online.sh [--enet] [SECONDS]     default 60 of play per network
# Exits 1 when a target is missed or the two machines went out of step.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${ZEPA_BENCH_BUILD:-build-bench}
. scripts/deps.sh
need_packages g++ cmake make libsdl2-dev libsdl2-mixer-dev libfluidsynth-dev libenet-dev libbenchmark-dev libgtest-dev
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DZEPA_WERROR=OFF -DZEPA_BUILD_BENCH=ON >/dev/null
if [ "${1:-}" = --enet ]; then
  cmake --build "$build" -j"$(nproc)" --target zepa_online_measure zepa_e2e_udp_relay >/dev/null
  exec "$build/bench/zepa_online_measure" --enet "$build/tests/e2e/zepa_e2e_udp_relay" "${2:-60}"
fi
cmake --build "$build" -j"$(nproc)" --target zepa_online_measure >/dev/null
exec "$build/bench/zepa_online_measure" "${1:-60}"
