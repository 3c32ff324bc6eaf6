// PNG files of our own making: 8-bit RGB, zlib-compressed with fixed Huffman codes, so the
// screenshots stay small in the repository without pulling in a compression library.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zepa::tools {

uint32_t Crc32(const uint8_t* data, size_t size);
uint32_t Adler32(const uint8_t* data, size_t size);

// A zlib stream (RFC 1950) of `data`: deflate blocks with fixed codes and LZ77 matches.
std::vector<uint8_t> ZlibCompress(const std::vector<uint8_t>& data);

// A whole PNG file of a `width` x `height` picture, 3 bytes a pixel, rows top to bottom.
std::vector<uint8_t> EncodePng(int width, int height, const std::vector<uint8_t>& rgb);

// Binary PPM (P6), which every image tool reads; the end-to-end suite compares in it.
std::vector<uint8_t> EncodePpm(int width, int height, const std::vector<uint8_t>& rgb);

// Throws std::runtime_error naming the file when it cannot be written.
void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes);

}  // namespace zepa::tools
