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
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
uint16_t ReadLe16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

[[noreturn]] void Refuse(const std::string& path, const std::string& reason, int32_t number) {
  throw PlatformError("Cannot load picture " + path + ": " + reason, number);
}

// Checks what SDL's decoder would otherwise trust: the signature, the header size and a picture
// size that fits in memory and in the file.
void CheckHeader(const uint8_t* data, size_t size, const std::string& path) {
  if (size == 0) Refuse(path, "the file is empty", kErrorInvalidData);
  if (size < 26 || data[0] != 'B' || data[1] != 'M') Refuse(path, "not a BMP file", kErrorInvalidData);
  const uint32_t headerSize = ReadLe32(data + 14);
  int64_t width = 0;
  int64_t height = 0;
  uint32_t bitsPerPixel = 0;
  if (headerSize == 12) {
    width = ReadLe16(data + 18);
    height = ReadLe16(data + 20);
    bitsPerPixel = ReadLe16(data + 24);
  } else if (headerSize >= 40 && headerSize <= 124) {
    if (size < 14 + 40) Refuse(path, "the file is truncated", kErrorInvalidData);
    width = static_cast<int32_t>(ReadLe32(data + 18));
    height = static_cast<int32_t>(ReadLe32(data + 22));
    bitsPerPixel = ReadLe16(data + 28);
  } else {
    Refuse(path, "unsupported BMP header", kErrorInvalidData);
  }
  if (height < 0) height = -height;
  if (width <= 0 || height <= 0) Refuse(path, "the picture has no pixels", kErrorInvalidData);
  if (width > kMaxPictureSide || height > kMaxPictureSide) {
    Refuse(path, "the picture is " + std::to_string(width) + " x " + std::to_string(height) +
                     " pixels, more than " + std::to_string(kMaxPictureSide) + " on a side",
           kErrorInvalidData);
  }
  if (bitsPerPixel == 0 || bitsPerPixel > 32) Refuse(path, "unsupported pixel depth", kErrorInvalidData);
}

}  // namespace

Picture DecodeBmp(const uint8_t* data, size_t size, const std::string& path) {
  CheckHeader(data, size, path);
  SDL_RWops* rw = SDL_RWFromConstMem(data, static_cast<int>(size));
  if (rw == nullptr) Refuse(path, SDL_GetError(), kErrorFail);
  SurfacePtr decoded(SDL_LoadBMP_RW(rw, 1));
  if (!decoded) Refuse(path, std::string("not a readable BMP file (") + SDL_GetError() + ")", kErrorInvalidData);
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
  // A picture of the largest accepted size at 32 bits fits well inside this bound.
  constexpr size_t kMaxFileBytes = static_cast<size_t>(kMaxPictureSide) * kMaxPictureSide * 4 + 4096;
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
