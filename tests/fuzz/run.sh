#!/usr/bin/env bash
# Runs the fuzzers (clang, AddressSanitizer and UndefinedBehaviorSanitizer on) for a bounded time
# from their committed seed corpora, the pictures, the replays and the online packets for SECONDS
# each, side by side.
#   tests/fuzz/run.sh [SECONDS] [BUILD]     default 60, build-fuzz
# BUILD is a clang build folder configured with -DZEPA_BUILD_FUZZ=ON (test.sh passes its sanitizer
# build); without one, build-fuzz/ is configured here. New inputs go to BUILD/corpus/ and
# BUILD/replay-corpus/ and BUILD/packet-corpus/ (the committed corpora are only read). A crash, an out-of-bounds access, a
# leak or an allocation above the limit stops it with a non-zero status and leaves the input in
# BUILD/findings/; make it a case in tests/core/bmp_fault_test.cpp, tests/app/replay_test.cpp or
# tests/net/packet_test.cpp.
set -euo pipefail
cd "$(dirname "$0")/../.."
seconds=${1:-60}
build=${2:-build-fuzz}
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S . -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZEPA_BUILD_FUZZ=ON \
    -DZEPA_BUILD_TESTS=OFF -DZEPA_SANITIZE=address,undefined >/dev/null
fi
cmake --build "$build" -j"$(nproc)" --target zepa_bmp_fuzzer zepa_replay_fuzzer zepa_packet_fuzzer
mkdir -p "$build/corpus" "$build/findings" "$build/replay-corpus" "$build/packet-corpus"
# Both fuzzers run side by side, one core each, for SECONDS; each one's output is shown when it ends.
# The largest picture the loader accepts decodes into well under 64 MB per buffer; anything that
# asks for more is a finding.
ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  "$build/tests/fuzz/zepa_bmp_fuzzer" "$build/corpus" tests/fuzz/corpus \
  -dict=tests/fuzz/bmp.dict -max_total_time="$seconds" -max_len=65536 -malloc_limit_mb=96 -rss_limit_mb=1024 \
  -timeout=20 -artifact_prefix="$build/findings/" -print_final_stats=1 >"$build/fuzz-pictures.log" 2>&1 &
pictures=$!
# Replays: the reader and the replaying host, seeded with short cuts of the committed replays.
ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  "$build/tests/fuzz/zepa_replay_fuzzer" "$build/replay-corpus" tests/fuzz/replay-corpus \
  -max_total_time="$seconds" -max_len=65536 -malloc_limit_mb=96 -rss_limit_mb=1024 \
  -timeout=20 -artifact_prefix="$build/findings/replay-" -print_final_stats=1 >"$build/fuzz-replays.log" 2>&1 &
replays=$!
# Online packets: the reader and a session under way, seeded with one packet of each kind.
ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  "$build/tests/fuzz/zepa_packet_fuzzer" "$build/packet-corpus" tests/fuzz/packet-corpus \
  -max_total_time="$seconds" -max_len=4096 -malloc_limit_mb=96 -rss_limit_mb=1024 \
  -timeout=20 -artifact_prefix="$build/findings/packet-" -print_final_stats=1 >"$build/fuzz-packets.log" 2>&1 &
packets=$!
trap 'kill "$pictures" "$replays" "$packets" 2>/dev/null || true' EXIT
status=0
wait "$pictures" || status=1
cat "$build/fuzz-pictures.log"
wait "$replays" || status=1
cat "$build/fuzz-replays.log"
wait "$packets" || status=1
cat "$build/fuzz-packets.log"
exit "$status"
