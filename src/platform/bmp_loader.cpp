// BMP decoding through SDL, converted to the display's RGB565.
#include "platform/bmp_loader.h"

#include <SDL.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/platform_error.h"

namespace zepa {

namespace {

struct SurfaceDeleter {
  void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
using SurfacePtr = std::unique_ptr<SDL_Surface, SurfaceDeleter>;

uint32_t ReadLe32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}
uint16_t ReadLe16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

[[noreturn]] void Refuse(const std::string& path, const std::string& reason, int32_t number) {
  throw PlatformError("Cannot load picture " + path + ": " + reason, number);
}

[[noreturn]] void RefuseData(const std::string& path, const std::string& reason) {
  Refuse(path, reason, kErrorInvalidData);
}

// Far more pixels than the game draws from (640 x 480 and 640 x 256), and few enough that the
// decoded picture and its conversion stay within a few tens of megabytes.
constexpr int64_t kMaxPicturePixels = int64_t{4096} * 4096;
constexpr size_t kFileHeaderBytes = 14;
// A run of 255 pixels takes 2 bytes; a run-length coded picture whose data is shorter than this
// many pixels per byte is taken for a damaged one.
constexpr int64_t kMostPixelsPerRunByte = 512;

constexpr uint32_t kRgb = 0;
constexpr uint32_t kRle8 = 1;
constexpr uint32_t kRle4 = 2;
constexpr uint32_t kBitFields = 3;

// What the header says, as far as the checks need it.
struct BmpLayout {
  uint32_t pixelOffset = 0;
  uint32_t headerSize = 0;
  int64_t width = 0;
  int64_t height = 0;  // without its sign
  bool topDown = false;
  uint32_t bitsPerPixel = 0;
  uint32_t compression = kRgb;
  uint32_t colours = 0;  // entries of the colour table
};

// Checks everything SDL's decoder would otherwise trust: the signature, the header, the pixel
// format, that the colour table and the pixels lie inside the file, and a size that fits in
// memory. SDL allocates the whole picture before it reads a pixel, so a header alone must never
// ask for much more memory than its file could fill.
BmpLayout CheckHeader(const uint8_t* data, size_t size, const std::string& path) {
  if (size == 0) RefuseData(path, "the file is empty");
  if (size < 2 || data[0] != 'B' || data[1] != 'M') RefuseData(path, "not a BMP file (no BM signature)");
  if (size > static_cast<size_t>(INT32_MAX)) RefuseData(path, "the file is too large");
  if (size < kFileHeaderBytes + 4) RefuseData(path, "not a BMP file (too short for its header)");

  BmpLayout b;
  b.pixelOffset = ReadLe32(data + 10);
  b.headerSize = ReadLe32(data + 14);
  // The Windows headers only: the core header and the info header with its later extensions.
  // The OS/2 2.x header gives the compression field other meanings and is not read.
  const uint32_t h = b.headerSize;
  if (h != 12 && h != 40 && h != 52 && h != 56 && h != 108 && h != 124) {
    RefuseData(path, "unsupported BMP header (" + std::to_string(h) + " bytes)");
  }
  if (size < kFileHeaderBytes + h) RefuseData(path, "the file is truncated (in its header)");
  const uint8_t* info = data + kFileHeaderBytes;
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
  if (b.width > kMaxPictureSide || b.height > kMaxPictureSide) {
    RefuseData(path, "the picture is " + dimensions + ", more than " + std::to_string(kMaxPictureSide) + " on a side");
  }
  if (b.width * b.height > kMaxPicturePixels) {
    RefuseData(path, "the picture is " + dimensions + ", more than " + std::to_string(kMaxPicturePixels) + " in all");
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
  if (tableEnd > size) RefuseData(path, "the file is truncated (in its colour table)");
  if (b.pixelOffset < headerEnd || b.pixelOffset >= size) RefuseData(path, "the pixels do not lie inside the file");
  if (b.compression == kRgb || b.compression == kBitFields) {
    // Every row padded to 4 bytes, as SDL reads them.
    const int64_t rowBytes = (b.width * bpp + 31) / 32 * 4;
    if (static_cast<int64_t>(size - b.pixelOffset) < rowBytes * b.height) {
      RefuseData(path, "the file is truncated (in its pixels)");
    }
  } else if (static_cast<int64_t>(size - b.pixelOffset) * kMostPixelsPerRunByte < b.width * b.height) {
    // Runs may leave pixels out, but no real picture leaves out nearly all of them.
    RefuseData(path, "the file is truncated (too few runs for its pixels)");
  }
  return b;
}

[[noreturn]] void RefuseColourIndex(const std::string& path) {
  RefuseData(path, "a pixel's colour lies outside the colour table");
}

// A colour index past the colour table, in the stored rows of a plain palettized picture.
void CheckStoredColourIndexes(const uint8_t* data, const BmpLayout& b, const std::string& path) {
  if (b.compression != kRgb || b.bitsPerPixel > 8 || b.colours == (1u << b.bitsPerPixel)) return;
  const int64_t rowBytes = (b.width * b.bitsPerPixel + 31) / 32 * 4;
  const uint32_t perByte = 8 / b.bitsPerPixel;
  const uint32_t mask = (1u << b.bitsPerPixel) - 1;
  for (int64_t y = 0; y < b.height; ++y) {
    const uint8_t* row = data + b.pixelOffset + y * rowBytes;
    for (int64_t x = 0; x < b.width; ++x) {
      const uint32_t shift = (perByte - 1 - static_cast<uint32_t>(x % perByte)) * b.bitsPerPixel;
      if (((row[x / perByte] >> shift) & mask) >= b.colours) RefuseColourIndex(path);
    }
  }
}

// A colour index past the colour table in the decoded picture: SDL lets it through in run-length
// coded pictures.
void CheckColourIndexes(const SDL_Surface& surface, const std::string& path) {
  const SDL_Palette* palette = surface.format->palette;
  if (palette == nullptr || surface.format->BitsPerPixel != 8) return;
  const auto colours = static_cast<uint32_t>(palette->ncolors);
  for (int y = 0; y < surface.h; ++y) {
    const auto* row = static_cast<const uint8_t*>(surface.pixels) + static_cast<ptrdiff_t>(y) * surface.pitch;
    for (int x = 0; x < surface.w; ++x) {
      if (row[x] >= colours) RefuseColourIndex(path);
    }
  }
}

}  // namespace

Picture DecodeBmp(const uint8_t* data, size_t size, const std::string& path) {
  const BmpLayout layout = CheckHeader(data, size, path);
  CheckStoredColourIndexes(data, layout, path);
  SDL_RWops* rw = SDL_RWFromConstMem(data, static_cast<int>(size));
  if (rw == nullptr) Refuse(path, SDL_GetError(), kErrorFail);
  SurfacePtr decoded(SDL_LoadBMP_RW(rw, 1));
  if (!decoded) Refuse(path, std::string("not a readable BMP file (") + SDL_GetError() + ")", kErrorInvalidData);
  if (decoded->w != layout.width || decoded->h != layout.height) RefuseData(path, "the decoder read another size");
  CheckColourIndexes(*decoded, path);
  SurfacePtr converted(SDL_ConvertSurfaceFormat(decoded.get(), SDL_PIXELFORMAT_RGB565, 0));
  if (!converted) Refuse(path, SDL_GetError(), kErrorFail);

  Picture picture;
  picture.width = converted->w;
  picture.height = converted->h;
  picture.pixels.resize(static_cast<size_t>(picture.width) * picture.height);
  if (SDL_LockSurface(converted.get()) != 0) Refuse(path, SDL_GetError(), kErrorFail);
  for (int y = 0; y < picture.height; ++y) {
    const auto* row = static_cast<const uint8_t*>(converted->pixels) + static_cast<ptrdiff_t>(y) * converted->pitch;
    std::memcpy(picture.pixels.data() + static_cast<size_t>(y) * picture.width, row,
                static_cast<size_t>(picture.width) * sizeof(uint16_t));
  }
  SDL_UnlockSurface(converted.get());
  return picture;
}

Picture LoadBmpFile(const std::string& path) {
  std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
  if (!file) {
    const int err = errno;
    Refuse(path, std::strerror(err), err == ENOENT ? kErrorFileNotFound : kErrorFail);
  }
  std::vector<uint8_t> bytes;
  // A picture of the largest accepted size at 32 bits, with room for headers and a gap before
  // the pixels, fits inside this bound.
  constexpr size_t kMaxFileBytes = static_cast<size_t>(kMaxPicturePixels) * 4 + (size_t{1} << 20);
  uint8_t chunk[65536];
  size_t got = 0;
  while ((got = std::fread(chunk, 1, sizeof chunk, file.get())) > 0) {
    if (bytes.size() + got > kMaxFileBytes) Refuse(path, "the file is too large", kErrorInvalidData);
    bytes.insert(bytes.end(), chunk, chunk + got);
  }
  if (std::ferror(file.get())) {
    const int err = errno;
    Refuse(path, std::strerror(err), kErrorFail);
  }
  return DecodeBmp(bytes.data(), bytes.size(), path);
}

}  // namespace zepa
