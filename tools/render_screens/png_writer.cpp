// PNG and PPM writing.
#include "png_writer.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <fstream>
#include <stdexcept>

namespace zepa::tools {

namespace {

// Entry n is what eight shift-and-xor steps make of byte n, so Crc32 can take a whole byte per
// lookup. For n = 128, seven shifts leave 1 and the eighth step gives 0xEDB88320.
constexpr std::array<uint32_t, 256> MakeCrcTable() {
  std::array<uint32_t, 256> table{};
  for (uint32_t n = 0; n < 256; ++n) {
    uint32_t c = n;
    for (int k = 0; k < 8; ++k) c = (c & 1) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    table[n] = c;
  }
  return table;
}
constexpr std::array<uint32_t, 256> kCrcTable = MakeCrcTable();

// Deflate writes its bits least significant first; Huffman codes go in most significant bit first.
class BitWriter {
 public:
  // Holds a reference, so the vector must outlive the writer, and bytes pushed to it directly
  // belong before the first bit or after Flush.
  explicit BitWriter(std::vector<uint8_t>& out) : out_(out) {}
  void Bits(uint32_t value, int count) {
    for (int i = 0; i < count; ++i) Bit((value >> i) & 1);
  }
  void Code(uint32_t code, int length) {
    for (int i = length - 1; i >= 0; --i) Bit((code >> i) & 1);
  }
  // Pads a partial last byte with zero bits and adds nothing when no bits are pending.
  void Flush() {
    if (used_ > 0) out_.push_back(current_);
    current_ = 0;
    used_ = 0;
  }

 private:
  void Bit(uint32_t bit) {
    current_ = static_cast<uint8_t>(current_ | (bit << used_));
    if (++used_ == 8) Flush();
  }
  std::vector<uint8_t>& out_;
  uint8_t current_ = 0;
  int used_ = 0;
};

// The fixed literal/length code of deflate.
void PutLiteral(BitWriter& bits, uint32_t symbol) {
  // The four ranges differ in code length and starting value: 'A' (65) becomes 0x71 in 8 bits, and
  // 256 becomes seven zero bits.
  if (symbol < 144) {
    bits.Code(0x30 + symbol, 8);
  } else if (symbol < 256) {
    bits.Code(0x190 + symbol - 144, 9);
  } else if (symbol < 280) {
    bits.Code(symbol - 256, 7);
  } else {
    bits.Code(0xC0 + symbol - 280, 8);
  }
}

// Index l stands for symbol 257 + l: the base is its shortest length, and the extra bits count up
// from there. Length 258 has a symbol of its own without extra bits.
constexpr std::array<uint16_t, 29> kLengthBase = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                                  31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr std::array<uint8_t, 29> kLengthExtra = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                                  2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr std::array<uint16_t, 30> kDistanceBase = {1,    2,    3,    4,    5,    7,    9,    13,    17,    25,
                                                    33,   49,   65,   97,   129,  193,  257,  385,   513,   769,
                                                    1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr std::array<uint8_t, 30> kDistanceExtra = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                                    6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

// Needs a length of 3 to 258 and a distance of 1 to 32768; anything below the first base would run
// the index under zero. Length 20 at distance 100 gives symbol 269 with 1 in two extra bits, then
// distance code 13 with 3 in five extra bits.
void PutMatch(BitWriter& bits, uint32_t length, uint32_t distance) {
  size_t l = kLengthBase.size() - 1;
  while (kLengthBase[l] > length) --l;
  PutLiteral(bits, static_cast<uint32_t>(257 + l));
  bits.Bits(length - kLengthBase[l], kLengthExtra[l]);
  size_t d = kDistanceBase.size() - 1;
  while (kDistanceBase[d] > distance) --d;
  bits.Code(static_cast<uint32_t>(d), 5);
  bits.Bits(distance - kDistanceBase[d], kDistanceExtra[d]);
}

void Put32BigEndian(std::vector<uint8_t>& out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(v >> shift));
}

void PutChunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& body) {
  Put32BigEndian(out, static_cast<uint32_t>(body.size()));
  // An index, not a pointer, because the inserts may reallocate. The checksum covers type and body
  // but not the length field before them.
  const size_t typeAt = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), body.begin(), body.end());
  Put32BigEndian(out, Crc32(out.data() + typeAt, out.size() - typeAt));
}

}  // namespace

uint32_t Crc32(const uint8_t* data, size_t size) {
  uint32_t c = 0xFFFFFFFFu;
  for (size_t i = 0; i < size; ++i) c = kCrcTable[(c ^ data[i]) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

// Reducing at each step keeps both sums below 65521, so each fits its 16-bit half. Empty data
// gives 1.
uint32_t Adler32(const uint8_t* data, size_t size) {
  uint32_t a = 1;
  uint32_t b = 0;
  for (size_t i = 0; i < size; ++i) {
    a = (a + data[i]) % 65521;
    b = (b + a) % 65521;
  }
  return (b << 16) | a;
}

// Greedy: each position takes the longest match found among at most kChainLimit candidates, or
// else goes out as a literal. Empty input still yields a complete stream holding just the
// end-of-block symbol.
std::vector<uint8_t> ZlibCompress(const std::vector<uint8_t>& data) {
  constexpr size_t kWindow = 32768;
  constexpr size_t kMinMatch = 3;
  constexpr size_t kMaxMatch = 258;
  constexpr int kChainLimit = 96;
  constexpr size_t kHashSize = 1 << 15;
  constexpr size_t kNone = SIZE_MAX;

  // Deflate with a 32 KB window; read as one number, the pair is 30876 = 31 * 996, and zlib
  // requires a multiple of 31.
  std::vector<uint8_t> out = {0x78, 0x9C};
  BitWriter bits(out);
  bits.Bits(1, 1);  // the only block is the last
  bits.Bits(1, 2);  // fixed Huffman codes

  // Hash chains over three-byte prefixes: head holds the latest position of each hash, previous
  // links every position to the one before it with the same hash.
  std::vector<size_t> head(kHashSize, kNone);
  std::vector<size_t> previous(data.size(), kNone);
  auto hashAt = [&](size_t i) {
    // Reads three bytes, so callers first check that i + kMinMatch stays within the data.
    const uint32_t v = (uint32_t{data[i]} << 16) | (uint32_t{data[i + 1]} << 8) | data[i + 2];
    return static_cast<size_t>((v * 2654435761u) >> 17) & (kHashSize - 1);
  };
  auto insert = [&](size_t i) {
    if (i + kMinMatch > data.size()) return;
    const size_t h = hashAt(i);
    previous[i] = head[h];
    head[h] = i;
  };

  size_t i = 0;
  while (i < data.size()) {
    size_t bestLength = 0;
    size_t bestDistance = 0;
    if (i + kMinMatch <= data.size()) {
      const size_t limit = std::min(kMaxMatch, data.size() - i);
      size_t candidate = head[hashAt(i)];
      // Chains run from newest to oldest, so the first candidate beyond the window ends the
      // search. Different prefixes can share a hash, hence the byte comparison below.
      for (int chain = 0; chain < kChainLimit && candidate != kNone && i - candidate <= kWindow; ++chain) {
        // A match may run past i into the bytes it is producing: ten equal bytes become one
        // literal and a match of length 9 at distance 1.
        size_t length = 0;
        while (length < limit && data[candidate + length] == data[i + length]) ++length;
        if (length > bestLength) {
          bestLength = length;
          bestDistance = i - candidate;
          if (length == limit) break;
        }
        candidate = previous[candidate];
      }
    }
    if (bestLength >= kMinMatch) {
      PutMatch(bits, static_cast<uint32_t>(bestLength), static_cast<uint32_t>(bestDistance));
      // Covered positions are entered too, so later matches can start inside this one. Inserting
      // after the search keeps a position from finding itself at distance 0.
      for (size_t k = 0; k < bestLength; ++k) insert(i + k);
      i += bestLength;
    } else {
      PutLiteral(bits, data[i]);
      insert(i);
      ++i;
    }
  }
  // Symbol 256 ends the block; the flush then brings the checksum to a byte boundary.
  PutLiteral(bits, 256);
  bits.Flush();
  Put32BigEndian(out, Adler32(data.data(), data.size()));
  return out;
}

std::vector<uint8_t> EncodePng(int width, int height, const std::vector<uint8_t>& rgb) {
  const size_t rowBytes = static_cast<size_t>(width) * 3;
  if (width <= 0 || height <= 0 || rgb.size() != rowBytes * static_cast<size_t>(height)) {
    throw std::invalid_argument("EncodePng: the pixels do not fill the picture");
  }
  // Filter "up" on every row but the first: the game's pictures repeat mostly downwards.
  std::vector<uint8_t> raw;
  raw.reserve((rowBytes + 1) * static_cast<size_t>(height));
  for (int y = 0; y < height; ++y) {
    const uint8_t* row = rgb.data() + rowBytes * static_cast<size_t>(y);
    const uint8_t* above = y == 0 ? nullptr : row - rowBytes;
    // Each row starts with its filter type: 0 for none, 2 for up. Differences wrap modulo 256, so
    // 10 below 250 is stored as 16, and 250 + 16 wraps back to 10.
    raw.push_back(y == 0 ? 0 : 2);
    for (size_t x = 0; x < rowBytes; ++x) {
      raw.push_back(y == 0 ? row[x] : static_cast<uint8_t>(row[x] - above[x]));
    }
  }
  std::vector<uint8_t> ihdr;
  Put32BigEndian(ihdr, static_cast<uint32_t>(width));
  Put32BigEndian(ihdr, static_cast<uint32_t>(height));
  ihdr.insert(ihdr.end(), {8, 2, 0, 0, 0});  // 8 bits, RGB, deflate, standard filters, no interlace
  std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  PutChunk(png, "IHDR", ihdr);
  PutChunk(png, "IDAT", ZlibCompress(raw));
  PutChunk(png, "IEND", {});
  return png;
}

std::vector<uint8_t> EncodePpm(int width, int height, const std::vector<uint8_t>& rgb) {
  const std::string header = "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
  std::vector<uint8_t> out(header.begin(), header.end());
  out.insert(out.end(), rgb.begin(), rgb.end());
  return out;
}

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream file(path, std::ios::binary);
  file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // A failed open leaves the stream failed through the write, so this one test catches both.
  if (!file) throw std::runtime_error("cannot write " + path);
}

}  // namespace zepa::tools
