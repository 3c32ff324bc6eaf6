// BMP decoding, row by row, into RGB565 sheets and the ARGB window icon.
#include "core/bmp_loader.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

#include "core/file_guard.h"
#include "core/platform_error.h"

namespace zepa {

namespace {

uint32_t ReadLe32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}
uint16_t ReadLe16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

[[noreturn]] void Refuse(const std::string& path, const std::string& reason, int32_t number) {
  const std::string name = std::filesystem::path(path).filename().string();
  throw PlatformError("Cannot load picture " + path + ": " + reason, number,
                      "Cannot load picture " + name + ":\n" + reason);
}

[[noreturn]] void RefuseData(const std::string& path, const std::string& reason) {
  Refuse(path, reason, kErrorInvalidData);
}

constexpr size_t kFileHeaderBytes = 14;
// The longest header, its colour masks and the largest colour table: all the checks ever read
// before the pixels.
constexpr size_t kMostHeadBytes = kFileHeaderBytes + 124 + 12 + 256 * 4;
// A run of 255 pixels takes 2 bytes; a run-length coded picture whose data is shorter than this
// many pixels per byte is taken for a damaged one.
constexpr int64_t kMostPixelsPerRunByte = 512;

constexpr uint32_t kRgb = 0;
constexpr uint32_t kRle8 = 1;
constexpr uint32_t kRle4 = 2;
constexpr uint32_t kBitFields = 3;

constexpr uint32_t kOpaque = 0xFF000000u;

// One colour channel of a packed pixel: where its bits lie and how many there are.
struct Channel {
  uint32_t mask = 0;
  int shift = 0;
  int bits = 0;

  // The channel on a scale of 0 to 255: narrower channels are scaled up (rounded down), wider
  // ones keep their top 8 bits.
  uint32_t Get(uint32_t pixel) const {
    if (bits == 0) return 0;
    const uint32_t v = (pixel & mask) >> shift;
    if (bits >= 8) return v >> (bits - 8);
    return v * 255 / ((1u << bits) - 1);
  }
};

// What the header says, as far as decoding needs it.
struct BmpLayout {
  uint32_t pixelOffset = 0;
  uint32_t headerSize = 0;
  int64_t width = 0;
  int64_t height = 0;  // without its sign
  bool topDown = false;
  uint32_t bitsPerPixel = 0;
  uint32_t compression = kRgb;
  uint32_t colours = 0;             // entries of the colour table
  uint32_t palette[256] = {};       // 0xAARRGGBB, opaque
  Channel red, green, blue, alpha;  // packed 16- and 32-bit pixels
  bool alphaMayBeUnused = false;    // plain 32-bit: an all-zero fourth byte means opaque
};

Channel MakeChannel(uint32_t mask, const std::string& path) {
  Channel c;
  if (mask == 0) return c;
  c.mask = mask;
  c.shift = std::countr_zero(mask);
  c.bits = std::popcount(mask);
  // Masks are runs of bits; anything else is no pixel format.
  if ((mask >> c.shift) != (c.bits == 32 ? 0xFFFFFFFFu : (1u << c.bits) - 1)) {
    RefuseData(path, "a colour mask that is not one run of bits");
  }
  return c;
}

// Checks everything decoding relies on before a pixel is read or a byte allocated: the signature,
// the header, the pixel format, that the colour table and the pixels lie inside the file, and a
// size within `limits`. `head` holds the file's first bytes (at least kMostHeadBytes, or all of it).
BmpLayout CheckHeader(const uint8_t* head, size_t headSize, uint64_t fileSize, const std::string& path,
                      const PictureLimits& limits) {
  if (fileSize == 0) RefuseData(path, "the file is empty");
  if (fileSize < 2 || head[0] != 'B' || head[1] != 'M') RefuseData(path, "not a BMP file (no BM signature)");
  if (fileSize > static_cast<uint64_t>(INT32_MAX)) RefuseData(path, "the file is too large");
  if (fileSize < kFileHeaderBytes + 4) RefuseData(path, "not a BMP file (too short for its header)");

  BmpLayout b;
  b.pixelOffset = ReadLe32(head + 10);
  b.headerSize = ReadLe32(head + 14);
  // The Windows headers only: the core header and the info header with its later extensions.
  // The OS/2 2.x header gives the compression field other meanings and is not read.
  const uint32_t h = b.headerSize;
  if (h != 12 && h != 40 && h != 52 && h != 56 && h != 108 && h != 124) {
    RefuseData(path, "unsupported BMP header (" + std::to_string(h) + " bytes)");
  }
  if (fileSize < kFileHeaderBytes + h) RefuseData(path, "the file is truncated (in its header)");
  const uint8_t* info = head + kFileHeaderBytes;
  uint32_t tableEntryBytes = 4;
  if (h == 12) {
    b.width = ReadLe16(info + 4);
    b.height = ReadLe16(info + 6);
    b.bitsPerPixel = ReadLe16(info + 10);
    tableEntryBytes = 3;
  } else {
    b.width = static_cast<int32_t>(ReadLe32(info + 4));
    b.height = static_cast<int32_t>(ReadLe32(info + 8));
    b.bitsPerPixel = ReadLe16(info + 14);
    b.compression = ReadLe32(info + 16);
    b.colours = ReadLe32(info + 32);
  }
  if (b.height < 0) {
    b.topDown = true;
    b.height = -b.height;
  }
  if (b.width <= 0 || b.height <= 0) RefuseData(path, "the picture has no pixels");
  const std::string dimensions = std::to_string(b.width) + " x " + std::to_string(b.height) + " pixels";
  if (b.width > limits.maxSide || b.height > limits.maxSide) {
    RefuseData(path, "the picture is " + dimensions + ", more than " + std::to_string(limits.maxSide) + " on a side");
  }
  if (b.width * b.height > limits.maxPixels) {
    RefuseData(path, "the picture is " + dimensions + ", more than " + std::to_string(limits.maxPixels) + " in all");
  }

  const uint32_t bpp = b.bitsPerPixel;
  switch (b.compression) {
    case kRgb:
      if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) {
        RefuseData(path, "unsupported pixel depth (" + std::to_string(bpp) + " bits)");
      }
      break;
    case kRle8:
    case kRle4:
      if (bpp != (b.compression == kRle8 ? 8u : 4u))
        RefuseData(path, "run-length coding that does not match the pixel depth");
      // Runs are always stored from the bottom row up.
      if (b.topDown) RefuseData(path, "a run-length coded picture stored top-down");
      break;
    case kBitFields:
      if (bpp != 16 && bpp != 32) RefuseData(path, "colour masks on a picture of " + std::to_string(bpp) + " bits");
      break;
    default:
      RefuseData(path, "unsupported compression (" + std::to_string(b.compression) + ")");
  }

  // The colour masks follow a plain info header; the later headers hold them inside. The colour
  // table comes next.
  size_t headerEnd = kFileHeaderBytes + h;
  if (b.compression == kBitFields && h == 40) headerEnd += 12;
  size_t tableEnd = headerEnd;
  if (bpp <= 8) {
    const uint32_t most = 1u << bpp;
    if (b.colours == 0) b.colours = most;
    if (b.colours > most) {
      RefuseData(path, "a colour table of " + std::to_string(b.colours) + " entries for " + std::to_string(bpp) +
                           "-bit pixels");
    }
    tableEnd += static_cast<size_t>(b.colours) * tableEntryBytes;
  }
  if (tableEnd > fileSize) RefuseData(path, "the file is truncated (in its colour table)");
  if (b.pixelOffset < headerEnd || b.pixelOffset >= fileSize) {
    RefuseData(path, "the pixels do not lie inside the file");
  }
  const uint64_t pixelBytes = fileSize - b.pixelOffset;
  if (b.compression == kRgb || b.compression == kBitFields) {
    // Every row padded to 4 bytes.
    const int64_t rowBytes = (b.width * bpp + 31) / 32 * 4;
    if (pixelBytes < static_cast<uint64_t>(rowBytes * b.height)) {
      RefuseData(path, "the file is truncated (in its pixels)");
    }
  } else if (static_cast<int64_t>(pixelBytes) * kMostPixelsPerRunByte < b.width * b.height) {
    // Runs may leave pixels out, but no real picture leaves out nearly all of them.
    RefuseData(path, "the file is truncated (too few runs for its pixels)");
  }
  if (tableEnd > headSize || headerEnd > headSize) RefuseData(path, "the file is truncated (in its header)");

  const uint8_t* table = head + headerEnd;
  for (uint32_t i = 0; i < b.colours && bpp <= 8; ++i) {
    const uint8_t* entry = table + static_cast<size_t>(i) * tableEntryBytes;
    b.palette[i] =
        kOpaque | (static_cast<uint32_t>(entry[2]) << 16) | (static_cast<uint32_t>(entry[1]) << 8) | entry[0];
  }
  if (b.compression == kBitFields) {
    const uint8_t* masks = h == 40 ? head + kFileHeaderBytes + 40 : info + 40;
    b.red = MakeChannel(ReadLe32(masks), path);
    b.green = MakeChannel(ReadLe32(masks + 4), path);
    b.blue = MakeChannel(ReadLe32(masks + 8), path);
    if (h >= 56) b.alpha = MakeChannel(ReadLe32(masks + 12), path);
    const uint32_t most = bpp == 32 ? 0xFFFFFFFFu : 0xFFFFu;
    if (((b.red.mask | b.green.mask | b.blue.mask | b.alpha.mask) & ~most) != 0) {
      RefuseData(path, "colour masks wider than the pixels");
    }
  } else if (bpp == 16) {
    b.red = MakeChannel(0x7C00, path);
    b.green = MakeChannel(0x03E0, path);
    b.blue = MakeChannel(0x001F, path);
  } else if (bpp == 32) {
    b.red = MakeChannel(0x00FF0000, path);
    b.green = MakeChannel(0x0000FF00, path);
    b.blue = MakeChannel(0x000000FF, path);
    b.alpha = MakeChannel(0xFF000000, path);
    b.alphaMayBeUnused = true;
  }
  return b;
}

// The pixel bytes, from memory or from a file, read front to back.
class ByteStream {
 public:
  ByteStream(const uint8_t* data, size_t size) : next_(data), end_(data + size) {}
  explicit ByteStream(std::FILE* file) : file_(file), buffer_(size_t{1} << 16) {}

  bool Read(uint8_t* out, size_t n) {
    while (n > 0) {
      if (next_ == end_ && !Refill()) return false;
      const size_t take = std::min(n, static_cast<size_t>(end_ - next_));
      std::memcpy(out, next_, take);
      next_ += take;
      out += take;
      n -= take;
      consumed_ += take;
    }
    return true;
  }
  bool Byte(uint8_t& out) { return Read(&out, 1); }
  uint64_t Consumed() const { return consumed_; }

 private:
  bool Refill() {
    if (file_ == nullptr) return false;
    const size_t got = std::fread(buffer_.data(), 1, buffer_.size(), file_);
    next_ = buffer_.data();
    end_ = next_ + got;
    return got > 0;
  }

  const uint8_t* next_ = nullptr;
  const uint8_t* end_ = nullptr;
  std::FILE* file_ = nullptr;
  std::vector<uint8_t> buffer_;
  uint64_t consumed_ = 0;
};

[[noreturn]] void RefuseColourIndex(const std::string& path) {
  RefuseData(path, "a pixel's colour lies outside the colour table");
}

// Every row of the picture exactly once, as 0xAARRGGBB, handed to `sink(y, row)` with y counted
// from the top; rows come in the order they are stored.
template <class Sink>
void DecodeRows(ByteStream& in, const BmpLayout& b, const std::string& path, Sink&& sink) {
  const auto width = static_cast<size_t>(b.width);
  const auto height = static_cast<int>(b.height);
  std::vector<uint32_t> row(width);
  if (b.compression == kRle8 || b.compression == kRle4) {
    // Runs fill an index row at a time; what they leave out stays colour 0 of the table. Runs
    // past a row's right edge or above the top row are dropped.
    std::vector<uint8_t> indexes(width, 0);
    int stored = 0;  // rows finished, from the bottom
    size_t x = 0;
    const auto finishRow = [&] {
      if (stored < height) {
        for (size_t i = 0; i < width; ++i) row[i] = b.palette[indexes[i]];
        sink(height - 1 - stored, row.data());
        std::fill(indexes.begin(), indexes.end(), uint8_t{0});
      }
      ++stored;
    };
    const auto put = [&](uint32_t index) {
      if (index >= b.colours) RefuseColourIndex(path);
      if (x < width) indexes[x] = static_cast<uint8_t>(index);
      ++x;
    };
    // A delta of nothing moves nowhere: a stream far longer than any picture needs is refused
    // before it is read to its end.
    const uint64_t mostBytes = 4 * static_cast<uint64_t>(b.width * b.height + b.height) + 64;
    const bool rle8 = b.compression == kRle8;
    for (;;) {
      uint8_t count = 0;
      uint8_t value = 0;
      if (!in.Byte(count) || !in.Byte(value)) RefuseData(path, "the file is truncated (in its runs)");
      if (in.Consumed() > mostBytes) RefuseData(path, "more runs than its pixels need");
      if (count != 0) {
        for (int i = 0; i < count; ++i) put(rle8 ? value : (i % 2 == 0 ? value >> 4 : value & 0x0F));
        continue;
      }
      if (value == 0) {  // end of the row
        finishRow();
        x = 0;
      } else if (value == 1) {  // end of the picture
        while (stored < height) finishRow();
        return;
      } else if (value == 2) {  // move right and up
        uint8_t dx = 0;
        uint8_t dy = 0;
        if (!in.Byte(dx) || !in.Byte(dy)) RefuseData(path, "the file is truncated (in its runs)");
        x += dx;
        for (int i = 0; i < dy; ++i) finishRow();
      } else {  // `value` pixels stored one by one, padded to a 16-bit boundary
        const int bytes = rle8 ? value : (value + 1) / 2;
        uint8_t data[256];
        if (!in.Read(data, static_cast<size_t>(bytes + bytes % 2))) {
          RefuseData(path, "the file is truncated (in its runs)");
        }
        for (int i = 0; i < value; ++i) put(rle8 ? data[i] : (i % 2 == 0 ? data[i / 2] >> 4 : data[i / 2] & 0x0F));
      }
    }
  }

  const uint32_t bpp = b.bitsPerPixel;
  const size_t rowBytes = (width * bpp + 31) / 32 * 4;
  std::vector<uint8_t> stored(rowBytes);
  for (int r = 0; r < height; ++r) {
    if (!in.Read(stored.data(), rowBytes)) RefuseData(path, "the file is truncated (in its pixels)");
    const uint8_t* p = stored.data();
    if (bpp <= 8) {
      const uint32_t perByte = 8 / bpp;
      const uint32_t mask = (1u << bpp) - 1;
      for (size_t x = 0; x < width; ++x) {
        const uint32_t shift = (perByte - 1 - static_cast<uint32_t>(x % perByte)) * bpp;
        const uint32_t index = (p[x / perByte] >> shift) & mask;
        if (index >= b.colours) RefuseColourIndex(path);
        row[x] = b.palette[index];
      }
    } else if (bpp == 24) {
      for (size_t x = 0; x < width; ++x, p += 3) {
        row[x] = kOpaque | (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[1]) << 8) | p[0];
      }
    } else {
      for (size_t x = 0; x < width; ++x) {
        const uint32_t pixel = bpp == 16 ? ReadLe16(p + 2 * x) : ReadLe32(p + 4 * x);
        const uint32_t a = b.alpha.bits == 0 ? 0xFF : b.alpha.Get(pixel);
        row[x] = (a << 24) | (b.red.Get(pixel) << 16) | (b.green.Get(pixel) << 8) | b.blue.Get(pixel);
      }
    }
    sink(b.topDown ? r : height - 1 - r, row.data());
  }
}

uint16_t ToRgb565(uint32_t argb) {
  return static_cast<uint16_t>(((argb >> 8) & 0xF800) | ((argb >> 5) & 0x07E0) | ((argb >> 3) & 0x001F));
}

Picture DecodeSheet(ByteStream& in, const BmpLayout& b, const std::string& path) {
  Picture picture;
  picture.width = static_cast<int>(b.width);
  picture.height = static_cast<int>(b.height);
  picture.pixels.resize(static_cast<size_t>(picture.width) * static_cast<size_t>(picture.height));
  DecodeRows(in, b, path, [&](int y, const uint32_t* row) {
    uint16_t* out = picture.pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(picture.width);
    for (int x = 0; x < picture.width; ++x) out[x] = ToRgb565(row[x]);
  });
  return picture;
}

ArgbPicture DecodeIcon(ByteStream& in, const BmpLayout& b, const std::string& path) {
  ArgbPicture picture;
  picture.width = static_cast<int>(b.width);
  picture.height = static_cast<int>(b.height);
  const auto width = static_cast<size_t>(picture.width);
  picture.pixels.resize(width * static_cast<size_t>(picture.height));
  DecodeRows(in, b, path,
             [&](int y, const uint32_t* row) { std::copy_n(row, width, picture.pixels.data() + y * width); });
  // Plain 32-bit pixels may carry alpha or nothing in their fourth byte: all zero is nothing.
  if (b.alphaMayBeUnused &&
      std::all_of(picture.pixels.begin(), picture.pixels.end(), [](uint32_t p) { return (p & kOpaque) == 0; })) {
    for (uint32_t& p : picture.pixels) p |= kOpaque;
  }
  return picture;
}

template <class Result, class Decode>
Result DecodeMemory(const uint8_t* data, size_t size, const std::string& path, const PictureLimits& limits,
                    Decode decode) {
  const BmpLayout layout = CheckHeader(data, std::min(size, kMostHeadBytes), size, path, limits);
  ByteStream in(data + layout.pixelOffset, size - layout.pixelOffset);
  return decode(in, layout, path);
}

template <class Result, class Decode>
Result DecodeFile(const std::string& path, const PictureLimits& limits, Decode decode) {
  const OpenedFile opened = OpenRegularFile(path);
  if (!opened.file) Refuse(path, opened.reason, opened.error == ENOENT ? kErrorFileNotFound : kErrorFail);
  std::FILE* file = opened.file.get();
  uint8_t head[kMostHeadBytes];
  const size_t headSize =
      std::fread(head, 1, static_cast<size_t>(std::min<uint64_t>(opened.size, kMostHeadBytes)), file);
  if (std::ferror(file)) Refuse(path, std::strerror(errno), kErrorFail);
  // The size read, not the size found by stat, in case the file was cut meanwhile.
  const uint64_t fileSize = headSize < kMostHeadBytes ? headSize : opened.size;
  const BmpLayout layout = CheckHeader(head, headSize, fileSize, path, limits);
  if (std::fseek(file, static_cast<long>(layout.pixelOffset), SEEK_SET) != 0) {
    Refuse(path, std::strerror(errno), kErrorFail);
  }
  ByteStream in(file);
  Result result = decode(in, layout, path);
  if (std::ferror(file)) Refuse(path, std::strerror(errno), kErrorFail);
  return result;
}

}  // namespace

Picture DecodeBmp(const uint8_t* data, size_t size, const std::string& path) {
  return DecodeMemory<Picture>(data, size, path, kSheetLimits, DecodeSheet);
}

Picture LoadBmpFile(const std::string& path) { return DecodeFile<Picture>(path, kSheetLimits, DecodeSheet); }

ArgbPicture DecodeIconBmp(const uint8_t* data, size_t size, const std::string& path) {
  return DecodeMemory<ArgbPicture>(data, size, path, kIconLimits, DecodeIcon);
}

ArgbPicture LoadIconBmpFile(const std::string& path) { return DecodeFile<ArgbPicture>(path, kIconLimits, DecodeIcon); }

std::optional<ArgbPicture> FindWindowIcon(const std::vector<std::string>& folders) {
  for (const std::string& folder : folders) {
    try {
      return LoadIconBmpFile(folder + "icon.bmp");
    } catch (const PlatformError&) {
      // The next place may hold a good one.
    }
  }
  return std::nullopt;
}

}  // namespace zepa
