#!/usr/bin/env bash
# Builds Zepa with warnings as errors and runs every test: unit tests, replays, the end-to-end suite
# under Xvfb, the package and the soak; then, in a clang build under AddressSanitizer, LeakSanitizer
# and UndefinedBehaviorSanitizer, the unit tests, replays, soak and end-to-end suite (the real SDL
# host included) again and the fuzzers.
# Installs what is missing first.
set -euo pipefail
cd "$(dirname "$0")"
. scripts/deps.sh
need_packages g++ cmake make libsdl2-dev libx11-dev libsdl2-mixer-dev libfluidsynth-dev libenet-dev timgm6mb-soundfont libgtest-dev libgmock-dev libbenchmark-dev xvfb xdotool imagemagick \
  dpkg-dev file clang libclang-rt-dev clang-format git binutils
# The end-to-end suite reads window geometry and properties, needs fonts for message boxes and
# lists the game's child processes; the desktop entry, the metainfo, the manual page and the
# package are checked by their own tools.
need_packages x11-utils xfonts-base openbox procps desktop-file-utils appstream groff-base man-db lintian
jobs=$(nproc)

# Line tables are all the debug information a failing test's backtrace needs, and they build faster.
cmake -S . -B build-test -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" \
  -DZEPA_WERROR=ON -DZEPA_BUILD_BENCH=ON >/dev/null
cmake --build build-test -j"$jobs"
# Twice as many cases as cores: many end-to-end cases spend their time waiting on the game's
# 60 Hz frames and the X server (on two cores 68 s instead of 88 s, every case passing). The
# sanitizer run below is busy on the processor and gains little from it.
ctest --test-dir build-test --output-on-failure -j"$((jobs * 2))" --timeout 600

# The sanitizer build, with clang: AddressSanitizer and UndefinedBehaviorSanitizer (array indexes
# checked against their bounds, in structs too), the unit tests, the replays, a soak on a fresh
# seed and the end-to-end suite, and the fuzzers from the same tree (first, so that the run ends
# on ctest's summary).
# Optimised a little (-O1), as AddressSanitizer advises: the checks stay, the tests run twice as fast.
cmake -S . -B build-sanitize -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-gline-tables-only -O1" \
  -DZEPA_WERROR=ON -DZEPA_SANITIZE=address,undefined -DZEPA_BUILD_FUZZ=ON >/dev/null
cmake --build build-sanitize -j"$jobs"
bash tests/fuzz/run.sh 20 build-sanitize
# The end-to-end cases set their own sanitizer options (tests/e2e/CMakeLists.txt), with the leak
# suppressions of tests/e2e/lsan.supp. Left to the first build, where they already ran: cases that
# repeat a path the sanitizers see elsewhere and only cost minutes at their speed (the two long
# single-player replays with sound on and off, the screen sizes between the smallest, 1920 x 1080
# and the window), and the Debian package, whose game is the install tree's (e2e_install_tree
# starts that one here) and whose apt-get and lintian the sanitizers do not see.
slow_repeats='e2e_deb_package|SoundAndReplays.*/single_|e2e_display_(640x480|800x600|1024x768|1280x1024|1366x768'
slow_repeats+='|1600x900|2560x1440|3840x2160)$'
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build-sanitize --output-on-failure -j"$jobs" --timeout 900 -E "$slow_repeats"
