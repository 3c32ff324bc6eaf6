#!/usr/bin/env bash
# Builds and runs the picture-memory measurement (Release, in build-bench/ or $ZEPA_BENCH_BUILD):
# peak memory of loading one picture at the size limit, ours against SDL's decoder. About 5 s.
#   bench/measure_picture_memory.sh [FOLDER]   (where the 64 MB test file is written; default /tmp)
# Exits 1 when the target is missed.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${ZEPA_BENCH_BUILD:-build-bench}
. scripts/deps.sh
need_packages g++ cmake make libsdl2-dev libbenchmark-dev libgtest-dev
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DZEPA_WERROR=OFF -DZEPA_BUILD_BENCH=ON >/dev/null
cmake --build "$build" -j"$(nproc)" --target zepa_picture_memory >/dev/null
exec "$build/bench/zepa_picture_memory" "${1:-/tmp}"
