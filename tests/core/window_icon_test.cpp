// The window icon's file: whatever it holds, reading it neither stops start-up nor asks for more
// memory than a 256 x 256 icon needs. Tiny headers claiming huge pictures (for which SDL's reader
// asked for gigabytes), a valid icon too large for one X request, special files and damaged files
// all leave the window manager's default; the next place looked in may still hold a good icon.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "core/bmp_loader.h"
#include "core/platform_error.h"
#include "support/test_support.h"

namespace zepa {
namespace {

using test::Put16;
using test::Put32;

// A 40-byte header claiming `width` x `height` at `bits`, then zero bytes up to `size` in all.
std::vector<uint8_t> Claiming(int32_t width, int32_t height, uint16_t bits, size_t size) {
  std::vector<uint8_t> b{'B', 'M'};
  Put32(b, static_cast<uint32_t>(size));
  Put32(b, 0);
  Put32(b, 54);
  Put32(b, 40);
  Put32(b, static_cast<uint32_t>(width));
  Put32(b, static_cast<uint32_t>(height));
  Put16(b, 1);
  Put16(b, bits);
  b.resize(size, 0);
  return b;
}

std::vector<uint8_t> Plain(int side) {
  return test::MakeBmp24(side, side, [](int x, int y) { return x ^ y; });
}

struct IconCase {
  const char* name;
  std::function<void(const std::filesystem::path&)> make;  // puts whatever at the icon's path
  const char* reason;                                      // nullptr: the icon loads
};

std::vector<IconCase> Cases() {
  const auto bytes = [](std::vector<uint8_t> b) {
    return [b](const std::filesystem::path& p) { test::WriteFile(p, b); };
  };
  return {
      {"90 bytes claiming 65535 x 65535 (13 GB for SDL)", bytes(Claiming(65535, 65535, 24, 90)), "on a side"},
      {"118 bytes claiming 20000 x 20000 at 32 bits (1.6 GB)", bytes(Claiming(20000, 20000, 32, 118)), "on a side"},
      {"118 bytes claiming 30000 x 30000 at 32 bits (3.6 GB, past an int)", bytes(Claiming(30000, 30000, 32, 118)),
       "on a side"},
      {"a top-down height of -2147483648", bytes(Claiming(16, INT32_MIN, 32, 118)), "on a side"},
      {"a valid 2048 x 2048 icon", bytes(Plain(2048)), "2048 x 2048 pixels, more than 256 on a side"},
      {"a valid 257 x 257 icon", bytes(Plain(257)), "more than 256 on a side"},
      {"a header claiming 256 x 256 with no pixels", bytes(Claiming(256, 256, 32, 60)), "truncated"},
      {"empty", bytes({}), "empty"},
      {"a FIFO", [](const std::filesystem::path& p) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); }, "a FIFO"},
      {"a folder", [](const std::filesystem::path& p) { std::filesystem::create_directory(p); }, "a folder"},
      {"missing", [](const std::filesystem::path&) {}, "No such file"},
      {"a valid 256 x 256 icon", bytes(Plain(256)), nullptr},
      {"a valid 1 x 1 icon", bytes(Plain(1)), nullptr},
  };
}

TEST(WindowIconTest, EveryFileEitherLoadsWithinTheLimitOrLeavesTheDefault) {
  for (const IconCase& c : Cases()) {
    SCOPED_TRACE(c.name);
    test::TempFolder folder;
    const std::filesystem::path path = folder.Path() / "icon.bmp";
    c.make(path);
    const std::optional<ArgbPicture> icon = FindWindowIcon({folder.Path().string() + "/"});
    if (c.reason == nullptr) {
      ASSERT_TRUE(icon.has_value());
      EXPECT_LE(icon->width, kMaxIconSide);
      EXPECT_EQ(icon->pixels.size(), static_cast<size_t>(icon->width) * icon->height);
      continue;
    }
    EXPECT_FALSE(icon.has_value());
    try {
      LoadIconBmpFile(path.string());
      ADD_FAILURE() << "loaded";
    } catch (const PlatformError& error) {
      EXPECT_NE(std::string(error.what()).find(c.reason), std::string::npos) << error.what();
    }
  }
}

// A broken icon next to the program does not hide a good one in the installed data folder.
TEST(WindowIconTest, ABrokenIconGivesWayToTheNextPlace) {
  test::TempFolder first;
  test::TempFolder second;
  test::WriteFile(first.Path() / "icon.bmp", Plain(2048));
  test::WriteFile(second.Path() / "icon.bmp", Plain(32));
  const std::optional<ArgbPicture> icon = FindWindowIcon({first.Path().string() + "/", second.Path().string() + "/"});
  ASSERT_TRUE(icon.has_value());
  EXPECT_EQ(icon->width, 32);
}

}  // namespace
}  // namespace zepa
