// Decodes Windows bitmaps into RGB565 with SDL's own BMP decoder, after checking the header
// ourselves so that a damaged or hostile file is refused with a clear reason.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/picture.h"

namespace zepa {

// Largest picture accepted, per side; far beyond what the game draws from.
inline constexpr int kMaxPictureSide = 8192;

// Throws PlatformError whose description names `path` and the reason.
Picture DecodeBmp(const uint8_t* data, size_t size, const std::string& path);
Picture LoadBmpFile(const std::string& path);

}  // namespace zepa
