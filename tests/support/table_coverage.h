// Whether a table's checksum covers all of it: every byte of the table is flipped in turn, and
// whenever that makes the table compare different (the compiler's comparison, field by field), the
// checksum must change too. A field added to the table and not to its checksum fails.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <type_traits>

#include "core/state_hash.h"

namespace zepa::test {

template <typename T>
uint64_t TableSum(const T& table) {
  StateHash h;
  Feed(h, table);
  return h.Value();
}

// Returns how many flips changed the table (padding does not). Bytes from `skipFrom` to `skipTo`
// are left alone: a pointer flipped would point anywhere.
template <typename T, typename Checksum>
int ExpectEveryByteCounts(const T& base, Checksum checksum, size_t skipFrom = 0, size_t skipTo = 0) {
  static_assert(std::is_trivially_copyable_v<T>);
  const auto before = checksum(base);
  int counted = 0;
  for (size_t i = 0; i < sizeof(T); ++i) {
    if (i >= skipFrom && i < skipTo) continue;
    unsigned char bytes[sizeof(T)];
    std::memcpy(bytes, &base, sizeof(T));
    bytes[i] ^= 0xFF;
    T changed;
    std::memcpy(&changed, bytes, sizeof(T));
    if (changed == base) continue;
    ++counted;
    EXPECT_NE(checksum(changed), before) << "byte " << i << " of a " << sizeof(T) << "-byte table";
  }
  return counted;
}

}  // namespace zepa::test
