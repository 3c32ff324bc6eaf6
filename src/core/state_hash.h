// The hash the replays' table checksums are made of: FNV-1a over each value's little-endian bytes,
// doubles by their bits. Tables feed it field by field in a fixed order, so padding and layout never
// count, and a field that a refactoring renames keeps its checksum.
#pragma once

#include <bit>
#include <cstdint>
#include <string_view>

namespace zepa {

class StateHash {
 public:
  void Bytes(uint64_t v, int n) {
    for (int i = 0; i < n; ++i) {
      hash_ ^= (v >> (8 * i)) & 0xFF;
      hash_ *= 0x100000001B3u;
    }
  }
  void I16(int16_t v) { Bytes(static_cast<uint16_t>(v), 2); }
  void U16(uint16_t v) { Bytes(v, 2); }
  void I32(int32_t v) { Bytes(static_cast<uint32_t>(v), 4); }
  void U64(uint64_t v) { Bytes(v, 8); }
  void F64(double v) { Bytes(std::bit_cast<uint64_t>(v), 8); }
  void Text(std::string_view s) {
    I32(static_cast<int32_t>(s.size()));
    for (const char c : s) Bytes(static_cast<uint8_t>(c), 1);
  }
  uint64_t Value() const { return hash_; }

 private:
  uint64_t hash_ = 0xCBF29CE484222325u;
};

}  // namespace zepa
