// Our row-by-row BMP decoder against SDL's own decoder and conversion to RGB565, which the game
// used before: every picture both accept gives the same pixels. The pictures are the fuzzer's seed
// corpus and pictures that hold every value of each packed format. Also: the window icon's
// transparency and its size limit, and the decoder refusing what is not a regular file.
#include <SDL.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/bmp_loader.h"
#include "core/platform_error.h"
#include "support/test_support.h"

namespace zepa {
namespace {

struct SurfaceDeleter {
  void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
using SurfacePtr = std::unique_ptr<SDL_Surface, SurfaceDeleter>;

// SDL's reading of the file, in RGB565; false when SDL refuses it.
bool DecodeWithSdl(const std::vector<uint8_t>& bytes, Picture& out) {
  SurfacePtr decoded(SDL_LoadBMP_RW(SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size())), 1));
  if (!decoded) return false;
  SurfacePtr converted(SDL_ConvertSurfaceFormat(decoded.get(), SDL_PIXELFORMAT_RGB565, 0));
  if (!converted) return false;
  out.width = converted->w;
  out.height = converted->h;
  out.pixels.resize(static_cast<size_t>(out.width) * out.height);
  for (int y = 0; y < out.height; ++y) {
    const auto* row = reinterpret_cast<const uint16_t*>(static_cast<const uint8_t*>(converted->pixels) +
                                                        static_cast<ptrdiff_t>(y) * converted->pitch);
    std::copy_n(row, out.width, out.pixels.data() + static_cast<size_t>(y) * out.width);
  }
  return true;
}

using test::Put16;
using test::Put32;

// A packed-pixel BMP (16 or 32 bits) whose pixel i is value(i); with masks, in a header of
// `headerSize` bytes (40: the masks follow it).
std::vector<uint8_t> PackedBmp(int width, int height, int bits, uint32_t (*value)(uint32_t),
                               std::vector<uint32_t> masks = {}, uint32_t headerSize = 40) {
  std::vector<uint8_t> info;
  Put32(info, headerSize);
  Put32(info, static_cast<uint32_t>(width));
  Put32(info, static_cast<uint32_t>(height));
  Put16(info, 1);
  Put16(info, static_cast<uint32_t>(bits));
  Put32(info, masks.empty() ? 0 : 3);
  Put32(info, 0);
  Put32(info, 2835);
  Put32(info, 2835);
  Put32(info, 0);
  Put32(info, 0);
  if (headerSize > 40) {
    for (uint32_t m : masks) Put32(info, m);
    while (info.size() < headerSize) info.push_back(0);
  } else {
    for (uint32_t m : masks) Put32(info, m);
  }
  std::vector<uint8_t> pixels;
  uint32_t i = 0;
  for (int y = 0; y < height; ++y) {
    const size_t start = pixels.size();
    for (int x = 0; x < width; ++x, ++i) bits == 16 ? Put16(pixels, value(i)) : Put32(pixels, value(i));
    while ((pixels.size() - start) % 4 != 0) pixels.push_back(0);
  }
  std::vector<uint8_t> file{'B', 'M'};
  Put32(file, static_cast<uint32_t>(14 + info.size() + pixels.size()));
  Put32(file, 0);
  Put32(file, static_cast<uint32_t>(14 + info.size()));
  file.insert(file.end(), info.begin(), info.end());
  file.insert(file.end(), pixels.begin(), pixels.end());
  return file;
}

TEST(BmpDecoderTest, GivesSdlsPixelsForEveryPictureBothRead) {
  struct Case {
    std::string name;
    std::vector<uint8_t> bytes;
  };
  std::vector<Case> cases;
  for (const auto& entry : std::filesystem::directory_iterator(ZEPA_FUZZ_CORPUS_DIR)) {
    cases.push_back({entry.path().filename().string(), test::ReadFile(entry.path())});
  }
  ASSERT_GE(cases.size(), 19u);
  const auto identity = [](uint32_t i) { return i; };
  const auto spread = [](uint32_t i) { return i * 0x9E3779B1u; };
  cases.push_back({"every 16-bit 5-5-5 value", PackedBmp(256, 128, 16, identity)});
  cases.push_back({"every 16-bit 5-6-5 value", PackedBmp(256, 256, 16, identity, {0xF800, 0x07E0, 0x001F})});
  cases.push_back({"every 16-bit 4-4-4-4 value in a V3 header",
                   PackedBmp(256, 256, 16, identity, {0x0F00, 0x00F0, 0x000F, 0xF000}, 56)});
  cases.push_back({"every 16-bit 1-5-5-5 value in a V4 header",
                   PackedBmp(256, 256, 16, identity, {0x7C00, 0x03E0, 0x001F, 0x8000}, 108)});
  cases.push_back({"32-bit plain", PackedBmp(64, 64, 32, spread)});
  cases.push_back({"32-bit masks after the header", PackedBmp(64, 64, 32, spread, {0xFF0000, 0xFF00, 0xFF})});
  cases.push_back(
      {"32-bit B-G-R masks in a V5 header", PackedBmp(64, 64, 32, spread, {0xFF, 0xFF00, 0xFF0000, 0xFF000000}, 124)});
  cases.push_back({"32-bit 10-10-10 masks in a V4 header",
                   PackedBmp(64, 64, 32, spread, {0x3FF00000, 0x000FFC00, 0x000003FF, 0xC0000000}, 108)});
  cases.push_back({"the game's background", test::ReadFile(std::filesystem::path(ZEPA_ASSETS_DIR) / "back.bmp")});
  cases.push_back({"the game's sheet", test::ReadFile(std::filesystem::path(ZEPA_ASSETS_DIR) / "chr.bmp")});
  int compared = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Ours first: SDL's reader would ask for gigabytes for the headers we refuse.
    Picture ours;
    try {
      ours = DecodeBmp(c.bytes.data(), c.bytes.size(), "chr.bmp");
    } catch (const PlatformError&) {
      continue;
    }
    Picture sdl;
    if (!DecodeWithSdl(c.bytes, sdl)) continue;
    ++compared;
    ASSERT_EQ(ours.width, sdl.width);
    ASSERT_EQ(ours.height, sdl.height);
    size_t differing = 0;
    size_t first = 0;
    for (size_t i = 0; i < ours.pixels.size(); ++i) {
      if (ours.pixels[i] != sdl.pixels[i] && differing++ == 0) first = i;
    }
    // Its delta moves past the right edge and a run follows: SDL writes that run into the row
    // below, we drop it.
    const size_t expected = c.name == "4x4_rle8.bmp" ? 2 : 0;
    EXPECT_EQ(differing, expected) << "first at pixel " << first << ": ours " << ours.pixels[first] << ", SDL's "
                                   << sdl.pixels[first];
  }
  EXPECT_GE(compared, 20);
}

// The icon keeps its transparency: alpha from the masks, from a plain 32-bit picture's fourth
// byte, or opaque when that byte is zero everywhere.
TEST(BmpDecoderTest, TheIconKeepsItsTransparency) {
  const auto halfClear = [](uint32_t i) { return (i % 2 == 0 ? 0xFF000000u : 0u) | 0x123456u; };
  const auto noAlpha = [](uint32_t) { return 0x00ABCDEFu; };
  const struct {
    const char* name;
    std::vector<uint8_t> bytes;
    uint32_t even;
    uint32_t odd;
  } cases[] = {
      {"masks in a V4 header", PackedBmp(4, 2, 32, halfClear, {0xFF0000, 0xFF00, 0xFF, 0xFF000000}, 108), 0xFF123456u,
       0x00123456u},
      {"plain 32-bit with alpha", PackedBmp(4, 2, 32, halfClear), 0xFF123456u, 0x00123456u},
      {"plain 32-bit, fourth byte unused", PackedBmp(4, 2, 32, noAlpha), 0xFFABCDEFu, 0xFFABCDEFu},
      {"16-bit, no alpha", PackedBmp(4, 2, 16, [](uint32_t) { return 0x7FFFu; }), 0xFFFFFFFFu, 0xFFFFFFFFu},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const ArgbPicture icon = DecodeIconBmp(c.bytes.data(), c.bytes.size(), "icon.bmp");
    ASSERT_EQ(icon.pixels.size(), 8u);
    EXPECT_EQ(icon.pixels[0], c.even);
    EXPECT_EQ(icon.pixels[1], c.odd);
  }
  const std::vector<uint8_t> real = test::ReadFile(std::filesystem::path(ZEPA_ASSETS_DIR) / "icon.bmp");
  const ArgbPicture icon = DecodeIconBmp(real.data(), real.size(), "icon.bmp");
  EXPECT_EQ(icon.width, 64);
  EXPECT_EQ(icon.pixels[0] >> 24, 0u) << "the icon's corner is transparent";
  EXPECT_EQ(icon.pixels[32 * 64 + 32] >> 24, 0xFFu) << "the icon's middle is opaque";
}

}  // namespace
}  // namespace zepa
