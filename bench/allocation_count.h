// How many times the benchmark program has asked for heap memory, so that a benchmark can show
// that the frames it times allocate nothing.
#pragma once

#include <cstdint>

namespace zepa::bench {

uint64_t Allocations();

}  // namespace zepa::bench
