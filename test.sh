#!/usr/bin/env bash
# Builds Zepa with warnings as errors and runs every test: unit tests, the end-to-end suite under
# Xvfb, the picture fuzzer, then the unit tests, the soak and the end-to-end suite (the real SDL
# host included) again under AddressSanitizer, LeakSanitizer and UndefinedBehaviorSanitizer.
# Installs what is missing first.
set -euo pipefail
cd "$(dirname "$0")"
. scripts/deps.sh
need_packages g++ cmake make libsdl2-dev libx11-dev libgtest-dev libgmock-dev libbenchmark-dev xvfb xdotool imagemagick \
  dpkg-dev file clang libclang-rt-dev clang-format
# The end-to-end suite reads window geometry and properties, needs fonts for message boxes and
# lists the game's child processes; the desktop entry is validated.
need_packages x11-utils xfonts-base procps desktop-file-utils
jobs=$(nproc)

cmake -S . -B build-test -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZEPA_WERROR=ON -DZEPA_BUILD_BENCH=ON >/dev/null
cmake --build build-test -j"$jobs"
ctest --test-dir build-test --output-on-failure -j"$jobs" --timeout 600

# The picture fuzzer: a clang build of its own in build-fuzz/, then 60 seconds from the committed
# seed corpus; any crash, out-of-bounds access or oversized allocation fails the run.
bash tests/fuzz/run.sh 60

cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=Debug -DZEPA_WERROR=ON -DZEPA_SANITIZE=address,undefined,bounds-strict >/dev/null
cmake --build build-sanitize -j"$jobs"
# The end-to-end cases set their own sanitizer options (tests/e2e/CMakeLists.txt), with the leak
# suppressions of tests/e2e/lsan.supp.
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build-sanitize --output-on-failure -j"$jobs" --timeout 900
