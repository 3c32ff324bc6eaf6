#!/usr/bin/env bash
# Builds Zepa and starts it with the options given (bash play.sh --window). Installs what is
# missing first.
set -euo pipefail
cd "$(dirname "$0")"
. scripts/deps.sh
need_packages g++ cmake make libsdl2-dev libx11-dev libsdl2-mixer-dev libfluidsynth-dev libenet-dev timgm6mb-soundfont
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DZEPA_BUILD_TESTS=OFF >/dev/null
cmake --build build -j"$(nproc)" --target zepa
exec ./build/zepa "$@"
