// PNG reading: chunks, inflate and the row filters.
#include "png_reader.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <iterator>
#include <stdexcept>

namespace zepa::test {

namespace {

// Decodes a PNG held in memory to RGB bytes. DecodePng walks the chunks, joins the IDAT bodies,
// inflates them through ZlibInflate, then undoes the row filters. ZlibInflate passes one BitReader
// and one output vector through its blocks in turn, so the read position carries over and a match
// can copy from an earlier block. Damage found on the way throws from the helper below, which does
// not return, so callers carry on as if the checked condition holds.
[[noreturn]] void Bad(const std::string& what) { throw std::runtime_error("PNG: " + what); }

class BitReader {
 public:
  BitReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  // Takes bits from the low end of each byte first. Whole bytes are loaded only while too few bits
  // are held, so fewer than 8 remain afterwards. A count of 0 reads nothing and gives 0, which
  // codes without extra bits rely on.
  uint32_t Bits(int count) {
    while (held_ < count) {
      if (at_ >= size_) Bad("the compressed data ends early");
      buffer_ |= static_cast<uint32_t>(data_[at_++]) << held_;
      held_ += 8;
    }
    const uint32_t value = buffer_ & ((1u << count) - 1u);
    buffer_ >>= count;
    held_ -= count;
    return value;
  }
  // Drops the rest of the byte being read (the bits held are never more than that).
  void AlignToByte() {
    buffer_ = 0;
    held_ = 0;
  }
  // Reads past the bit buffer straight from the data, so AlignToByte must come first or held bits
  // would be returned later, out of order.
  uint8_t Byte() {
    if (at_ >= size_) Bad("a stored block ends early");
    return data_[at_++];
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
  uint32_t buffer_ = 0;
  int held_ = 0;
};

// A canonical Huffman code, decoded a bit at a time.
struct Huffman {
  std::array<uint16_t, 16> counts{};
  std::vector<uint16_t> symbols;

  // Sorts the used symbols by code length, then by value. Lengths {2, 1, 3, 3} give symbols 1, 0,
  // 2, 3, with codes 10, 0, 110, 111 for symbols 0 to 3. Lengths must stay below 16, the size of
  // the count table.
  explicit Huffman(const std::vector<uint8_t>& lengths) {
    for (const uint8_t l : lengths) ++counts[l];
    // Length 0 means an unused symbol; counting those would shift the offsets of the real ones.
    counts[0] = 0;
    std::array<uint16_t, 16> offsets{};
    for (int l = 1; l < 16; ++l) offsets[l] = static_cast<uint16_t>(offsets[l - 1] + counts[l - 1]);
    symbols.resize(lengths.size());
    for (size_t s = 0; s < lengths.size(); ++s) {
      if (lengths[s] != 0) symbols[offsets[lengths[s]]++] = static_cast<uint16_t>(s);
    }
  }

  // At each length, first is the lowest code of that length and index the position of its symbol.
  // With the lengths {2, 1, 3, 3}, bits 1, 1, 0 reach length 3 with code 6, first 6 and index 2,
  // giving symbols[2], which is 2.
  int Decode(BitReader& bits) const {
    int code = 0;
    int first = 0;
    int index = 0;
    for (int l = 1; l < 16; ++l) {
      code |= static_cast<int>(bits.Bits(1));
      const int count = counts[l];
      if (code - count < first) return symbols[static_cast<size_t>(index + code - first)];
      index += count;
      first = (first + count) << 1;
      code <<= 1;
    }
    Bad("a Huffman code is not in its table");
  }
};

// Indexed by symbol minus 257, together with the extra-bit counts below. Symbol 265 is entry 8:
// base 11 plus one extra bit, so length 11 or 12.
constexpr std::array<uint16_t, 29> kLengthBase = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                                  31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr std::array<uint8_t, 29> kLengthExtra = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                                  2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr std::array<uint16_t, 30> kDistanceBase = {1,    2,    3,    4,    5,    7,    9,    13,    17,    25,
                                                    33,   49,   65,   97,   129,  193,  257,  385,   513,   769,
                                                    1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr std::array<uint8_t, 30> kDistanceExtra = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                                    6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

void InflateBlock(BitReader& bits, const Huffman& literals, const Huffman& distances, std::vector<uint8_t>& out) {
  for (;;) {
    const int symbol = literals.Decode(bits);
    if (symbol < 256) {
      out.push_back(static_cast<uint8_t>(symbol));
      continue;
    }
    if (symbol == 256) return;
    const size_t l = static_cast<size_t>(symbol - 257);
    if (l >= kLengthBase.size()) Bad("a length code out of range");
    const size_t length = kLengthBase[l] + bits.Bits(kLengthExtra[l]);
    const size_t d = static_cast<size_t>(distances.Decode(bits));
    if (d >= kDistanceBase.size()) Bad("a distance code out of range");
    const size_t distance = kDistanceBase[d] + bits.Bits(kDistanceExtra[d]);
    // Also catches a match in a still empty output, since a distance is at least 1.
    if (distance > out.size()) Bad("a match reaches before the start");
    // Copies byte by byte because a match may overlap its own output: distance 1 and length 5
    // repeats the last byte five times. The size grows with each push, so the source index moves
    // along too.
    for (size_t k = 0; k < length; ++k) out.push_back(out[out.size() - distance]);
  }
}

void DynamicCodes(BitReader& bits, std::vector<uint8_t>& literalLengths, std::vector<uint8_t>& distanceLengths) {
  const size_t literals = bits.Bits(5) + 257;
  const size_t distances = bits.Bits(5) + 1;
  const size_t codeLengthCodes = bits.Bits(4) + 4;
  // The 3-bit lengths arrive in this order; those not sent stay 0, meaning unused.
  constexpr std::array<uint8_t, 19> kOrder = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
  std::vector<uint8_t> codeLengths(19, 0);
  for (size_t i = 0; i < codeLengthCodes; ++i) codeLengths[kOrder[i]] = static_cast<uint8_t>(bits.Bits(3));
  const Huffman lengthCode(codeLengths);
  std::vector<uint8_t> lengths;
  // Both tables are read as one list, so a repeat may run from the literal lengths into the
  // distance lengths. A repeat can also overshoot the total, hence the check after the loop.
  while (lengths.size() < literals + distances) {
    const int symbol = lengthCode.Decode(bits);
    if (symbol < 16) {
      lengths.push_back(static_cast<uint8_t>(symbol));
    } else if (symbol == 16) {
      if (lengths.empty()) Bad("a repeat with nothing before it");
      lengths.insert(lengths.end(), 3 + bits.Bits(2), lengths.back());
    } else if (symbol == 17) {
      lengths.insert(lengths.end(), 3 + bits.Bits(3), 0);
    } else {
      lengths.insert(lengths.end(), 11 + bits.Bits(7), 0);
    }
  }
  if (lengths.size() != literals + distances) Bad("code lengths overrun their table");
  literalLengths.assign(lengths.begin(), lengths.begin() + static_cast<ptrdiff_t>(literals));
  distanceLengths.assign(lengths.begin() + static_cast<ptrdiff_t>(literals), lengths.end());
}

uint32_t Big32(const std::vector<uint8_t>& b, size_t at) {
  return (uint32_t{b[at]} << 24) | (uint32_t{b[at + 1]} << 16) | (uint32_t{b[at + 2]} << 8) | b[at + 3];
}

}  // namespace

std::vector<uint8_t> ZlibInflate(const std::vector<uint8_t>& stream) {
  // The two header bytes, read as one big-endian number, must divide by 31: 0x7801 is 30721, or 31
  // * 991. The low four bits of the first name the method, 8 for deflate.
  if (stream.size() < 2 || (stream[0] & 0x0F) != 8 || ((stream[0] << 8) | stream[1]) % 31 != 0)
    Bad("not a zlib stream");
  BitReader bits(stream.data() + 2, stream.size() - 2);
  std::vector<uint8_t> out;
  bool last = false;
  while (!last) {
    last = bits.Bits(1) != 0;
    const uint32_t type = bits.Bits(2);
    if (type == 0) {
      bits.AlignToByte();
      const uint32_t length = bits.Byte() | (uint32_t{bits.Byte()} << 8);
      const uint32_t check = bits.Byte() | (uint32_t{bits.Byte()} << 8);
      // The length is followed by its complement: 3 is paired with 0xFFFC.
      if ((length ^ 0xFFFFu) != check) Bad("a stored block's length is damaged");
      for (uint32_t i = 0; i < length; ++i) out.push_back(bits.Byte());
    } else if (type == 1) {
      // The fixed code: 8 bits for symbols 0 to 143 and 280 to 287, 9 for 144 to 255, 7 for 256 to
      // 279. Symbols 286 and 287 only complete the code; InflateBlock rejects them.
      std::vector<uint8_t> literalLengths(288, 8);
      std::fill(literalLengths.begin() + 144, literalLengths.begin() + 256, 9);
      std::fill(literalLengths.begin() + 256, literalLengths.begin() + 280, 7);
      InflateBlock(bits, Huffman(literalLengths), Huffman(std::vector<uint8_t>(30, 5)), out);
    } else if (type == 2) {
      std::vector<uint8_t> literalLengths;
      std::vector<uint8_t> distanceLengths;
      DynamicCodes(bits, literalLengths, distanceLengths);
      InflateBlock(bits, Huffman(literalLengths), Huffman(distanceLengths), out);
    } else {
      Bad("a block of the reserved type");
    }
  }
  return out;
}

PngImage DecodePng(const std::vector<uint8_t>& file) {
  constexpr uint8_t kSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (file.size() < 8 || !std::equal(std::begin(kSignature), std::end(kSignature), file.begin())) Bad("no signature");
  PngImage image;
  std::vector<uint8_t> compressed;
  size_t at = 8;
  bool ended = false;
  while (!ended) {
    // The smallest chunk takes 12 bytes: length, type and checksum, 4 each, with an empty body.
    // Checking this first keeps the reads of length and type inside the file.
    if (at + 12 > file.size()) Bad("a chunk runs past the end");
    const size_t length = Big32(file, at);
    const std::string type(file.begin() + static_cast<ptrdiff_t>(at + 4),
                           file.begin() + static_cast<ptrdiff_t>(at + 8));
    const size_t body = at + 8;
    if (body + length + 4 > file.size()) Bad("chunk " + type + " runs past the end");
    if (type == "IHDR") {
      if (length != 13) Bad("IHDR has the wrong size");
      image.width = static_cast<int>(Big32(file, body));
      image.height = static_cast<int>(Big32(file, body + 4));
      if (file[body + 8] != 8 || file[body + 9] != 2 || file[body + 12] != 0) Bad("only 8-bit RGB without interlace");
    } else if (type == "IDAT") {
      // The IDAT bodies are pieces of a single zlib stream that may be cut anywhere, so they are
      // joined before inflating.
      compressed.insert(compressed.end(), file.begin() + static_cast<ptrdiff_t>(body),
                        file.begin() + static_cast<ptrdiff_t>(body + length));
    } else if (type == "IEND") {
      ended = true;
    }
    // Steps over the body and its 4-byte checksum, which is not compared. Chunks of other types
    // are skipped the same way.
    at = body + length + 4;
  }
  // Also catches a file without IHDR, whose sizes are still 0.
  if (image.width <= 0 || image.height <= 0) Bad("no picture size");
  const std::vector<uint8_t> raw = ZlibInflate(compressed);
  const size_t rowBytes = static_cast<size_t>(image.width) * 3;
  // Each row carries a filter byte before its pixels: 5 by 3 pixels need (15 + 1) * 3 = 48 bytes.
  // The exact match keeps the row reads below in range.
  if (raw.size() != (rowBytes + 1) * static_cast<size_t>(image.height)) Bad("the data does not fill the picture");
  image.rgb.resize(rowBytes * static_cast<size_t>(image.height));
  for (size_t y = 0; y < static_cast<size_t>(image.height); ++y) {
    const uint8_t filter = raw[y * (rowBytes + 1)];
    const uint8_t* in = raw.data() + y * (rowBytes + 1) + 1;
    uint8_t* row = image.rgb.data() + y * rowBytes;
    const uint8_t* up = y > 0 ? row - rowBytes : nullptr;
    for (size_t x = 0; x < rowBytes; ++x) {
      // The neighbours come from bytes already restored, not from the filtered input, so rows go
      // top down and bytes left to right. Here a is the same channel one pixel to the left, b the
      // byte above and c the one above a; outside the picture they count as 0.
      const int a = x >= 3 ? row[x - 3] : 0;
      const int b = up != nullptr ? up[x] : 0;
      const int c = (up != nullptr && x >= 3) ? up[x - 3] : 0;
      int predicted = 0;
      switch (filter) {
        case 0:
          predicted = 0;
          break;
        case 1:
          predicted = a;
          break;
        case 2:
          predicted = b;
          break;
        case 3:
          predicted = (a + b) / 2;
          break;
        case 4: {
          const int p = a + b - c;
          const int pa = std::abs(p - a);
          const int pb = std::abs(p - b);
          const int pc = std::abs(p - c);
          // Picks the neighbour nearest to a + b - c, ties going to a, then b. For a 10, b 20, c
          // 12 the estimate is 18, the distances are 8, 2 and 6, and b wins.
          predicted = (pa <= pb && pa <= pc) ? a : (pb <= pc ? b : c);
          break;
        }
        default:
          Bad("an unknown row filter");
      }
      // The sum wraps modulo 256, as the filters require: 250 + 10 becomes 4.
      row[x] = static_cast<uint8_t>(in[x] + predicted);
    }
  }
  return image;
}

}  // namespace zepa::test
