#!/usr/bin/env bash
# Builds and runs the sound measurements (Release, in build-bench/ or $ZEPA_BENCH_BUILD):
# 1. a busy BATTLE with music, 210 s of it through the real sound output (busy_mix: the game's own
#    cues on SdlAudio, SDL's disk driver running faster than real time): clipped sample frames, the
#    bursts they come in, the peak, and how hard the limiter worked. Targets: 0 clipped frames,
#    peak at or below -1 dBFS.
# 2. zepa_sound_limits: how long hostile and largest-allowed tunes hold the audio lock, and what
#    hostile effect files cost in memory. About 30 s in all.
#   bench/measure_sound.sh [SECONDS]   (of the busy match; default 210)
# Exits 1 when a target is missed, 2 when something could not be measured.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${ZEPA_BENCH_BUILD:-build-bench}
seconds=${1:-210}
. scripts/deps.sh
need_packages g++ cmake make libsdl2-dev libsdl2-mixer-dev libfluidsynth-dev timgm6mb-soundfont libbenchmark-dev \
  libgtest-dev
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DZEPA_WERROR=OFF -DZEPA_BUILD_BENCH=ON >/dev/null
cmake --build "$build" -j"$(nproc)" --target zepa zepa_e2e_busy_mix zepa_e2e_audio_probe zepa_sound_limits >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

echo "A busy BATTLE with music, ${seconds} s through the real sound output:"
SDL_DISKAUDIODELAY=1 "$build/tests/e2e/zepa_e2e_busy_mix" "$build" "$seconds" "$work/busy.raw" 2>"$work/busy.log" || {
  cat "$work/busy.log" >&2
  exit 2
}
echo "  played: $(grep -E '^sfx_' "$work/busy.log" | grep -v ' 0$' | sed 's/^sfx_//; s/\.wav//' | tr '\n' ' ')"
echo "  $(grep '^limiter' "$work/busy.log")"
read -r _ clipped _ bursts _ peak <<<"$("$build/tests/e2e/zepa_e2e_audio_probe" clip "$work/busy.raw")"
status=0
verdict() { [ "$1" = yes ] && echo "" || { echo "  MISSED"; status=1; }; }
echo "  clipped sample frames: $clipped in $bursts bursts (target 0)$(verdict "$([ "$clipped" -eq 0 ] && echo yes)")"
echo "  peak: $peak dBFS (target -1 or below)$(verdict "$(awk -v p="$peak" 'BEGIN { print (p <= -1) ? "yes" : "no" }')")"
echo
"$build/bench/zepa_sound_limits" "$build" "$work" 2> >(grep -v '^CRITICAL' >&2) || status=$?
exit $status
