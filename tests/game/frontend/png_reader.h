// Reads back the PNG files our own writer makes (8-bit RGB, any standard filter, deflate with any
// block type), so a committed picture can serve as a test's reference pixel for pixel.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zepa::test {

struct PngImage {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgb;  // 3 bytes a pixel, rows top to bottom
};

// Throws std::runtime_error saying what is wrong when the bytes are not such a PNG.
PngImage DecodePng(const std::vector<uint8_t>& file);

// The raw data of a zlib stream; the checksum is not verified.
std::vector<uint8_t> ZlibInflate(const std::vector<uint8_t>& stream);

}  // namespace zepa::test
