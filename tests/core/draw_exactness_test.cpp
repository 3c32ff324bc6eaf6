// The tuned copy and box loops of DrawSurface must draw exactly what the per-pixel reference draws,
// and end with the same status, for every rectangle, key, scale and fill style, and for arguments
// at the far ends of their types (the sanitizer build checks that nothing overflows on the way).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <random>
#include <string>

#include "core/draw_surface.h"
#include "pixel_reference.h"

namespace zepa {
namespace {

constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
constexpr int32_t kMax = std::numeric_limits<int32_t>::max();

constexpr FillStyle kStyles[] = {FillStyle::kSolid,        FillStyle::kTransparent,    FillStyle::kHorizontalLine,
                                 FillStyle::kVerticalLine, FillStyle::kUpwardDiagonal, FillStyle::kDownwardDiagonal,
                                 FillStyle::kCross,        FillStyle::kDiagonalCross};

std::string Describe(const Rect& r) {
  return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
         std::to_string(r.bottom);
}

class DrawExactness : public ::testing::Test {
 protected:
  // Fixed seed: a failure names its case and comes back on every run.
  std::mt19937 rng{20240611};

  int Below(int n) { return static_cast<int>(rng() % static_cast<uint32_t>(n)); }
  int Between(int lo, int hi) { return lo + Below(hi - lo + 1); }

  // Pixels that exercise the key: many blacks, many values inside and at the ends of the key
  // range, the rest anything.
  uint16_t RandomPixel(uint16_t low, uint16_t high) {
    switch (Below(6)) {
      case 0:
        return 0;
      case 1:
        return low;
      case 2:
        return high;
      case 3:
        return static_cast<uint16_t>(low + Below(high - low + 1));
      default:
        return static_cast<uint16_t>(rng());
    }
  }

  // The same random picture as a DrawSurface and as a reference surface.
  struct Pair {
    DrawSurface fast;
    reference::Surface slow;
  };

  Pair MakePair(int width, int height, bool giveKey) {
    uint16_t low = 0;
    uint16_t high = 0;
    const int keyKind = Below(4);  // black, a range, an empty range (high below low), one value
    if (keyKind == 1) {
      low = static_cast<uint16_t>(rng());
      high = static_cast<uint16_t>(std::min(0xFFFF, low + Below(2000)));
    } else if (keyKind == 2) {
      low = static_cast<uint16_t>(Between(1, 0xFFFF));
      high = static_cast<uint16_t>(Below(low));
    } else if (keyKind == 3) {
      low = high = static_cast<uint16_t>(rng());
    }
    Picture picture{width, height, {}};
    for (int i = 0; i < width * height; ++i) picture.pixels.push_back(RandomPixel(low, std::max(low, high)));
    Pair pair{DrawSurface(Picture(picture)), reference::Surface{width, height, picture.pixels}};
    if (giveKey) {
      pair.fast.SetColorKey(low, high);
      pair.slow.hasKey = true;
      pair.slow.keyLow = low;
      pair.slow.keyHigh = high;
    }
    return pair;
  }

  // Mostly inside the surface, sometimes reaching out of it or empty, now and then at the ends of
  // the coordinate range.
  Rect RandomRect(int width, int height) {
    if (Below(20) == 0) return Rect{};
    if (Below(40) == 0) return Rect{Below(2) == 0 ? kMin : 0, 0, Below(2) == 0 ? kMax : width, height};
    Rect r;
    r.left = Between(-3, width);
    r.top = Between(-3, height);
    r.right = Below(8) == 0 ? Between(-3, width + 3) : Between(r.left, width + (Below(10) == 0 ? 3 : 0));
    r.bottom = Below(8) == 0 ? Between(-3, height + 3) : Between(r.top, height + (Below(10) == 0 ? 3 : 0));
    return r;
  }

  static bool Same(const DrawSurface& fast, const reference::Surface& slow) {
    for (int y = 0; y < slow.height; ++y) {
      for (int x = 0; x < slow.width; ++x) {
        if (fast.At(x, y) != slow.At(x, y)) return false;
      }
    }
    return true;
  }
};

TEST_F(DrawExactness, UnscaledCopiesMatchTheReference) {
  for (int c = 0; c < 3000; ++c) {
    const bool wide = Below(4) == 0;  // sometimes as wide as the destination: whole rows at once
    const int destW = Between(1, 200);
    Pair src = MakePair(wide ? destW : Between(1, 200), Between(1, 120), Below(5) != 0);
    Pair dest = MakePair(destW, Between(1, 120), false);
    const Rect rect = RandomRect(src.slow.width, src.slow.height);
    const int32_t x = Below(50) == 0 ? kMax - Below(3) : Between(-4, dest.slow.width);
    const int32_t y = Below(50) == 0 ? kMin + Below(3) : Between(-4, dest.slow.height);
    const bool keyed = Below(2) == 0;
    const CopyStatus fast =
        keyed ? dest.fast.CopyKeyed(x, y, src.fast, rect) : dest.fast.CopyOpaque(x, y, src.fast, rect);
    const CopyStatus slow = reference::Copy(dest.slow, x, y, src.slow, rect, keyed);
    ASSERT_EQ(fast, slow) << "case " << c << " rect " << Describe(rect);
    ASSERT_TRUE(Same(dest.fast, dest.slow))
        << "case " << c << " rect " << Describe(rect) << " at " << x << "," << y << " keyed " << keyed;
  }
}

TEST_F(DrawExactness, ScaledCopiesMatchTheReference) {
  for (int c = 0; c < 3000; ++c) {
    Pair src = MakePair(Between(1, 120), Between(1, 120), Below(5) != 0);
    Pair dest = MakePair(Between(1, 260), Between(1, 200), false);
    const Rect to = RandomRect(dest.slow.width, dest.slow.height);
    const Rect from = RandomRect(src.slow.width, src.slow.height);
    const bool keyed = Below(3) != 0;
    const CopyStatus fast =
        keyed ? dest.fast.CopyScaledKeyed(to, src.fast, from) : dest.fast.CopyScaled(to, src.fast, from);
    const CopyStatus slow = reference::CopyScaled(dest.slow, to, src.slow, from, keyed);
    ASSERT_EQ(fast, slow) << "case " << c;
    ASSERT_TRUE(Same(dest.fast, dest.slow))
        << "case " << c << " to " << Describe(to) << " from " << Describe(from) << " keyed " << keyed;
  }
}

TEST_F(DrawExactness, TheGamesOwnScalesAndRowsWiderThanOneBandMatchTheReference) {
  // A 16 x 16 cell over the whole screen, title letters 21 x 21 to 64 x 128, particles shrinking
  // from 77 to 3 pixels, the background sheet at its own size and halved; then rows wider than
  // the tuned loop's band of 4096 columns, enlarged and shrunk, with and without the key.
  struct Case {
    int destW, destH;
    Rect to;
    int srcW, srcH;
    Rect from;
    bool keyed;
  };
  const Case cases[] = {
      {640, 480, {0, 0, 640, 480}, 64, 256, {32, 208, 48, 224}, true},
      {640, 480, {350, 47, 414, 175}, 640, 256, {483, 21, 504, 42}, true},
      {640, 480, {100, 100, 177, 177}, 640, 256, {256, 0, 272, 16}, true},
      {640, 480, {100, 100, 103, 103}, 640, 256, {272, 16, 288, 32}, true},
      {640, 480, {}, 640, 480, {}, false},
      {640, 480, {}, 1280, 960, {}, false},
      {9000, 3, {0, 0, 9000, 3}, 7, 2, {}, true},
      {9000, 3, {1, 0, 8999, 3}, 3000, 2, {}, false},
      {8200, 2, {}, 8193, 1, {}, true},
      {5000, 2, {}, 9001, 2, {}, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << "to " << Describe(k.to) << " of " << k.destW << " from " << k.srcW);
    Pair src = MakePair(k.srcW, k.srcH, true);
    Pair dest = MakePair(k.destW, k.destH, false);
    const CopyStatus fast =
        k.keyed ? dest.fast.CopyScaledKeyed(k.to, src.fast, k.from) : dest.fast.CopyScaled(k.to, src.fast, k.from);
    ASSERT_EQ(fast, CopyStatus::kDone);
    ASSERT_EQ(reference::CopyScaled(dest.slow, k.to, src.slow, k.from, k.keyed), CopyStatus::kDone);
    ASSERT_TRUE(Same(dest.fast, dest.slow));
  }
}

TEST_F(DrawExactness, RoundedBoxesMatchTheReference) {
  for (int c = 0; c < 3000; ++c) {
    Pair dest = MakePair(Between(1, 200), Between(1, 160), false);
    const int32_t x1 = Between(-40, dest.slow.width + 40);
    const int32_t y1 = Between(-40, dest.slow.height + 40);
    const int32_t x2 = Between(-40, dest.slow.width + 40);
    const int32_t y2 = Between(-40, dest.slow.height + 40);
    const int32_t cornerW = Between(-2, 60);
    const int32_t cornerH = Below(2) == 0 ? cornerW : Between(-2, 60);
    const BoxStyle style{Between(-1, 6), static_cast<int32_t>(rng() & 0xFFFFFF), static_cast<int32_t>(rng() & 0xFFFFFF),
                         kStyles[Below(8)]};
    dest.fast.DrawRoundedBox(x1, y1, x2, y2, cornerW, cornerH, style);
    reference::DrawRoundedBox(dest.slow, x1, y1, x2, y2, cornerW, cornerH, style);
    ASSERT_TRUE(Same(dest.fast, dest.slow))
        << "case " << c << " box " << x1 << "," << y1 << "," << x2 << "," << y2 << " corner " << cornerW << "x"
        << cornerH << " line " << style.lineWidth << " style " << static_cast<int>(style.fill);
  }
}

TEST_F(DrawExactness, MenuPanelsMatchTheReference) {
  // The panels and cursor boxes as the menus draw them, on the screen-sized back buffer.
  struct Case {
    int32_t x1, y1, x2, y2, corner;
    FillStyle fill;
  };
  const Case cases[] = {
      {30, -20, 260, 60, 10, FillStyle::kSolid},
      {30, 100, 260, 500, 10, FillStyle::kSolid},
      {10, 110, 280, 150, 5, FillStyle::kUpwardDiagonal},
      {10, 350, 280, 390, 5, FillStyle::kUpwardDiagonal},
  };
  for (const Case& k : cases) {
    Pair dest = MakePair(640, 480, false);
    const BoxStyle style{1, Rgb(100, 80, 100), Rgb(250, 160, 70), k.fill};
    dest.fast.DrawRoundedBox(k.x1, k.y1, k.x2, k.y2, k.corner, k.corner, style);
    reference::DrawRoundedBox(dest.slow, k.x1, k.y1, k.x2, k.y2, k.corner, k.corner, style);
    ASSERT_TRUE(Same(dest.fast, dest.slow)) << "box at " << k.x1 << "," << k.y1;
  }
}

// Boxes whose edges, corners and outline lie at the ends of 32-bit range: each is drawn on a
// 64 x 48 surface, quickly, and its visible part is what the box's rules say.
TEST(DrawSurfaceExtremes, RoundedBoxesWithEdgesAtTheEndsOfTheRange) {
  constexpr uint16_t kBefore = 0x1234;
  const BoxStyle solid{1, Rgb(255, 0, 0), Rgb(0, 0, 255), FillStyle::kSolid};
  const uint16_t outline = ToRgb565(solid.outlineColour);
  const uint16_t fill = ToRgb565(solid.fillColour);
  struct Case {
    const char* name;
    int32_t x1, y1, x2, y2, cornerW, cornerH, line;
    uint16_t everywhere;  // what every pixel of the surface must be afterwards
  };
  const Case cases[] = {
      {"the whole range, square corners: only the inside shows", kMin, kMin, kMax, kMax, 0, 0, 1, fill},
      {"the whole range, the widest corners", kMin, kMin, kMax, kMax, kMax, kMax, 1, fill},
      {"the whole range, the widest outline", kMin, kMin, kMax, kMax, kMax, kMax, kMax, outline},
      {"the whole range turned round", kMax, kMax, kMin, kMin, 0, 0, 1, fill},
      {"inside a corner of the widest ellipse", 0, 0, kMax, kMax, kMax, kMax, 1, kBefore},
      {"inside a corner, the widest outline", 0, 0, kMax, kMax, kMax, kMax, kMax, kBefore},
      {"wholly off the surface", kMax - 1, kMax - 1, kMax, kMax, 5, 5, kMax, kBefore},
      {"empty at the end of the range", kMax, 0, kMax, 48, 0, 0, 1, kBefore},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DrawSurface surface(Picture{64, 48, std::vector<uint16_t>(64 * 48, kBefore)});
    BoxStyle style = solid;
    style.lineWidth = c.line;
    surface.DrawRoundedBox(c.x1, c.y1, c.x2, c.y2, c.cornerW, c.cornerH, style);
    EXPECT_TRUE(
        std::all_of(surface.Pixels(), surface.Pixels() + 64 * 48, [&](uint16_t p) { return p == c.everywhere; }));
  }
}

TEST(DrawSurfaceExtremes, AnOutlineWiderThanTheSurfaceWithCornersInSight) {
  // Rows of the surface lie neither at the box's top nor at its bottom, and its corner arcs reach
  // them: the outline comes from the rows far above and below.
  DrawSurface surface(64, 48);
  const BoxStyle style{1 << 29, Rgb(255, 0, 0), Rgb(0, 0, 255), FillStyle::kSolid};
  surface.DrawRoundedBox(10, -(1 << 30), kMax, kMax, kMax, kMax, style);
  for (int y = 0; y < 48; ++y) {
    for (int x = 0; x < 10; ++x) ASSERT_EQ(surface.At(x, y), 0) << x << "," << y;
  }
}

TEST(DrawSurfaceExtremes, CopiesReachingPastTheRangeAreRefused) {
  DrawSurface dest(64, 48);
  DrawSurface src(Picture{16, 16, std::vector<uint16_t>(256, 0xFFFF)});
  struct Case {
    const char* name;
    int32_t x, y;
    Rect from;
  };
  const Case unscaled[] = {
      {"placed at the far right", kMax, 0, {0, 0, 16, 16}},
      {"placed at the far bottom", 0, kMax, {0, 0, 16, 16}},
      {"placed at the far left", kMin, 0, {0, 0, 16, 16}},
      {"a source as wide as the range", 0, 0, {kMin, 0, kMax, 16}},
      {"a source as wide as the range, placed far right", kMax, kMax, {kMin, kMin, kMax, kMax}},
  };
  for (const Case& c : unscaled) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(dest.CopyOpaque(c.x, c.y, src, c.from), CopyStatus::kRefused);
    EXPECT_EQ(dest.CopyKeyed(c.x, c.y, src, c.from), CopyStatus::kRefused);
  }
  const Rect scaled[] = {{kMin, kMin, kMax, kMax}, {0, 0, kMax, 48}, {kMax - 1, 0, kMax, 1}, {kMin, 0, kMin + 1, 1}};
  for (const Rect& r : scaled) {
    SCOPED_TRACE(Describe(r));
    EXPECT_EQ(dest.CopyScaled(r, src, Rect{0, 0, 16, 16}), CopyStatus::kRefused);
    EXPECT_EQ(dest.CopyScaledKeyed(Rect{0, 0, 64, 48}, src, r), CopyStatus::kRefused);
  }
  EXPECT_TRUE(std::all_of(dest.Pixels(), dest.Pixels() + 64 * 48, [](uint16_t p) { return p == 0; }));
}

}  // namespace
}  // namespace zepa
