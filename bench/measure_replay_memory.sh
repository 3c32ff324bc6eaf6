#!/usr/bin/env bash
# Peak memory of reading and playing the largest replays the game takes (64 MB, the size limit) in
# the layouts that cost most per byte, through `zepa_simulate --verify` (the reader `zepa --replay`
# uses). Builds zepa_simulate (Release, in build-bench/ or $ZEPA_BENCH_BUILD) unless
# ZEPA_SIMULATE_EXE names another build. Each run is cut after 20 s: a replay of millions of frames
# plays for many minutes, and its memory is all taken by then. About 2 minutes.
#   bench/measure_replay_memory.sh [FOLDER]   (where the 64 MB test files are written; default /tmp)
# Target: peak memory at most three times the file. Exits 1 when it is missed, 2 when something
# could not be measured.
#
# Measured on the build machine (peak resident memory of the verifier, 64 MB files):
#   layout                 records decoded up front     the file's bytes, decoded as it plays
#   joystick_reads         2947 MB (46 x), 5.3 s         67.6 MB (1.06 x), 0.3 s
#   frames                 1347 MB (21 x)                67.6 MB (1.06 x)
#   keyboard_and_frames    1347 MB for the whole play    69.0 MB for the whole play
#   every_key_changed       140 MB (2.2 x)               67.6 MB (1.06 x)
set -euo pipefail
cd "$(dirname "$0")/.."
folder=${1:-/tmp}
. scripts/deps.sh
need_packages g++ cmake make libsdl2-dev libgtest-dev python3 time bc
simulate=${ZEPA_SIMULATE_EXE:-}
if [ -z "$simulate" ]; then
  build=${ZEPA_BENCH_BUILD:-build-bench}
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DZEPA_WERROR=OFF -DZEPA_BUILD_BENCH=ON >/dev/null
  cmake --build "$build" -j"$(nproc)" --target zepa_simulate >/dev/null
  simulate=$build/tools/simulate/zepa_simulate
fi
version=$(sed -n 's/^project(zepa VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
work=$(mktemp -d "$folder/zepa-replay-memory.XXXXXX")
trap 'rm -rf "$work"' EXIT

# The header as the game writes it (format 1, its version, every 60 frames, its five tables), then
# one record repeated up to 64 MB. The keyboard-and-frames layout starts as a session does (no
# joysticks, the audio device opened), so that it plays on the mode menu for millions of frames; the
# others go out of step at their first record, once the file has been read.
python3 - "$work" "$version" <<'PY'
import sys
work, version = sys.argv[1], sys.argv[2].encode()
limit = 64 << 20
def string(b): return bytes([len(b)]) + b
header = b"ZEPAREPL" + bytes([1, 0]) + string(version) + bytes([60, 0]) + bytes([5]) + b"".join(
    string(t) for t in [b"input", b"frontEnd", b"match", b"random", b"sound"])
layouts = {
    "joystick_reads": b"J\x00\x00",
    "keyboard_and_frames": (b"A\x00U\x01\x00", b"K\x00F"),
    "frames": b"F",
    "every_key_changed": b"K" + bytes([0x80, 0x02]) + b"".join(bytes([k, 0x80]) for k in range(256)) +
                         b"F" + b"K" + bytes([0x80, 0x02]) + b"".join(bytes([k, 0]) for k in range(256)) + b"F",
}
for name, record in layouts.items():
    start, record = record if isinstance(record, tuple) else (b"", record)
    body = start + record * ((limit - len(header) - len(start)) // len(record))
    with open(f"{work}/{name}.zrp", "wb") as f:
        f.write((header + body).ljust(limit, b"F"))
PY

printf '%-22s %8s %10s %7s %8s  %s\n' layout "file MB" "peak MB" ratio seconds "what the verifier said"
missed=0
for file in "$work"/*.zrp; do
  name=$(basename "$file" .zrp)
  start=$EPOCHREALTIME
  set +e
  /usr/bin/time -f '%M' -o "$work/peak" timeout 20 "$simulate" --verify "$file" --assets assets >"$work/out" 2>&1
  status=$?
  set -e
  seconds=$(echo "$EPOCHREALTIME - $start" | bc)
  peak_kb=$(tail -n1 "$work/peak" | tr -dc 0-9)
  [ -n "$peak_kb" ] || { echo "no figure for $name"; exit 2; }
  file_kb=$(($(stat -c %s "$file") / 1024))
  said=$(head -n1 "$work/out" | sed "s|$file: ||" | cut -c1-70)
  [ $status -eq 124 ] && said="still playing after 20 s"
  printf '%-22s %8.1f %10.1f %7.2f %8.2f  %s\n' "$name" "$(echo "$file_kb / 1024" | bc -l)" \
    "$(echo "$peak_kb / 1024" | bc -l)" "$(echo "$peak_kb / $file_kb" | bc -l)" "$seconds" "$said"
  [ "$peak_kb" -le $((3 * file_kb)) ] || missed=1
done
[ $missed -eq 0 ] || { echo "target missed: peak memory above three times the file"; exit 1; }
