#!/usr/bin/env bash
# Builds the picture fuzzer with clang (AddressSanitizer and UndefinedBehaviorSanitizer on) in
# build-fuzz/ and runs it for a bounded time from the committed seed corpus.
#   tests/fuzz/run.sh [seconds]     default 60
# New inputs it finds go to build-fuzz/corpus/ (the committed corpus is only read). A crash, an
# out-of-bounds access, a leak or an allocation above the limit stops it with a non-zero status
# and leaves the input in build-fuzz/findings/; make it a case in tests/platform/bmp_fault_test.cpp.
set -euo pipefail
cd "$(dirname "$0")/../.."
seconds=${1:-60}
cmake -S . -B build-fuzz -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZEPA_BUILD_FUZZ=ON \
  -DZEPA_BUILD_TESTS=OFF -DZEPA_SANITIZE=address,undefined >/dev/null
cmake --build build-fuzz -j"$(nproc)" --target zepa_bmp_fuzzer zepa_replay_fuzzer
mkdir -p build-fuzz/corpus build-fuzz/findings build-fuzz/replay-corpus
# The largest picture the loader accepts decodes into well under 64 MB per buffer; anything that
# asks for more is a finding.
ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  build-fuzz/tests/fuzz/zepa_bmp_fuzzer build-fuzz/corpus tests/fuzz/corpus \
  -dict=tests/fuzz/bmp.dict -max_total_time="$seconds" -max_len=65536 -malloc_limit_mb=96 -rss_limit_mb=1024 \
  -timeout=20 -artifact_prefix=build-fuzz/findings/ -print_final_stats=1

# Replays: the reader and the replaying host, seeded with short cuts of the committed replays.
ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  build-fuzz/tests/fuzz/zepa_replay_fuzzer build-fuzz/replay-corpus tests/fuzz/replay-corpus \
  -max_total_time="$((seconds / 2))" -max_len=65536 -malloc_limit_mb=96 -rss_limit_mb=1024 \
  -timeout=20 -artifact_prefix=build-fuzz/findings/replay- -print_final_stats=1
