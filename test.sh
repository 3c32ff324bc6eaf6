#!/usr/bin/env bash
# Builds Zepa with warnings as errors and runs every test: unit tests, the end-to-end suite under
# Xvfb, the picture fuzzer, then the unit tests and the soak again under AddressSanitizer and
# UndefinedBehaviorSanitizer.
# Installs what is missing first.
set -euo pipefail
cd "$(dirname "$0")"
. scripts/deps.sh
need_packages g++ cmake make libsdl2-dev libsdl2-mixer-dev libfluidsynth-dev timgm6mb-soundfont libgtest-dev libgmock-dev libbenchmark-dev xvfb xdotool imagemagick \
  dpkg-dev file clang libclang-rt-dev clang-format
# The end-to-end suite reads window geometry and properties and needs fonts for message boxes;
# the desktop entry is validated.
need_packages x11-utils xfonts-base desktop-file-utils
jobs=$(nproc)

cmake -S . -B build-test -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZEPA_WERROR=ON -DZEPA_BUILD_BENCH=ON >/dev/null
cmake --build build-test -j"$jobs"
ctest --test-dir build-test --output-on-failure -j"$jobs" --timeout 600

# The picture fuzzer: a clang build of its own in build-fuzz/, then 60 seconds from the committed
# seed corpus; any crash, out-of-bounds access or oversized allocation fails the run.
bash tests/fuzz/run.sh 60

cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=Debug -DZEPA_WERROR=ON -DZEPA_SANITIZE=address,undefined,bounds-strict >/dev/null
cmake --build build-sanitize -j"$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build-sanitize --output-on-failure -j"$jobs" --timeout 900 -LE e2e
