// Decodes Windows bitmaps ourselves: the header is checked before anything is allocated, so that a
// damaged or hostile file is refused with a clear reason, and the pixels are converted row by row
// straight into the picture, so that memory never holds more than the decoded picture itself.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/picture.h"

namespace zepa {

// The largest picture accepted, per side and in all.
struct PictureLimits {
  int maxSide;
  int64_t maxPixels;
};

// Sheets: far beyond what the game draws from (640 x 480 and 640 x 256).
inline constexpr int kMaxPictureSide = 8192;
inline constexpr PictureLimits kSheetLimits{kMaxPictureSide, int64_t{4096} * 4096};
// The window icon: X sends an icon to the window manager as one request, and a much larger one
// is refused by the server with an error that would end the program.
inline constexpr int kMaxIconSide = 256;
inline constexpr PictureLimits kIconLimits{kMaxIconSide, int64_t{kMaxIconSide} * kMaxIconSide};

// A picture with its transparency, for the window icon: 0xAARRGGBB, row by row from the top.
struct ArgbPicture {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;
};

// Each throws PlatformError whose description names `path` and the reason (its brief names only
// the file's name). A missing file has the number kErrorFileNotFound.
Picture DecodeBmp(const uint8_t* data, size_t size, const std::string& path);
Picture LoadBmpFile(const std::string& path);
ArgbPicture DecodeIconBmp(const uint8_t* data, size_t size, const std::string& path);
ArgbPicture LoadIconBmpFile(const std::string& path);

// The window icon: icon.bmp from the first of `folders` (each with a trailing separator) that
// holds one we read; nothing when none does.
std::optional<ArgbPicture> FindWindowIcon(const std::vector<std::string>& folders);

}  // namespace zepa
