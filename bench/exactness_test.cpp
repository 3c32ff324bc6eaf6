// The tuned copy and box loops of DrawSurface must draw exactly what the per-pixel reference
// loops draw, and return the same status, for every rectangle, key, scale and fill style.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>

#include "platform/draw_surface.h"
#include "reference_surface.h"

namespace zepa {
namespace {

class Exactness : public ::testing::Test {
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
        return static_cast<uint16_t>(low + Below(static_cast<int>(high - low) + 1));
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
    Picture picture;
    picture.width = width;
    picture.height = height;
    uint16_t low = 0;
    uint16_t high = 0;
    const int keyKind = Below(4);  // black, a range, an empty range (high below low), one value
    if (keyKind == 1) {
      low = static_cast<uint16_t>(rng());
      high = static_cast<uint16_t>(low + Below(2000));
      if (high < low) high = 0xFFFF;
    } else if (keyKind == 2) {
      low = static_cast<uint16_t>(Between(1, 0xFFFF));
      high = static_cast<uint16_t>(Below(low));
    } else if (keyKind == 3) {
      low = high = static_cast<uint16_t>(rng());
    }
    for (int i = 0; i < width * height; ++i) picture.pixels.push_back(RandomPixel(low, high < low ? low : high));
    Pair pair{DrawSurface(Picture(picture)), reference::Surface{width, height, picture.pixels}};
    if (giveKey) {
      pair.fast.SetColorKey(low, high);
      pair.slow.hasKey = true;
      pair.slow.keyLow = low;
      pair.slow.keyHigh = high;
    }
    return pair;
  }

  // Mostly inside the surface, sometimes reaching out of it or empty.
  Rect RandomRect(int width, int height) {
    if (Below(20) == 0) return Rect{};
    Rect r;
    r.left = Between(-3, width);
    r.top = Between(-3, height);
    r.right = Below(8) == 0 ? Between(-3, width + 3) : Between(r.left, width + (Below(10) == 0 ? 3 : 0));
    r.bottom = Below(8) == 0 ? Between(-3, height + 3) : Between(r.top, height + (Below(10) == 0 ? 3 : 0));
    return r;
  }

  static std::string Describe(const Rect& r) {
    return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
           std::to_string(r.bottom);
  }

  static bool Same(const DrawSurface& fast, const reference::Surface& slow) {
    for (int y = 0; y < slow.height; ++y) {
      for (int x = 0; x < slow.width; ++x) {
        if (fast.At(x, y) != slow.pixels[static_cast<size_t>(y) * slow.width + x]) return false;
      }
    }
    return true;
  }
};

TEST_F(Exactness, UnscaledCopiesMatchTheReference) {
  for (int c = 0; c < 3000; ++c) {
    const bool wide = Below(4) == 0;  // sometimes as wide as the destination: whole rows at once
    const int destW = Between(1, 200);
    Pair src = MakePair(wide ? destW : Between(1, 200), Between(1, 120), Below(5) != 0);
    Pair dest = MakePair(destW, Between(1, 120), false);
    const Rect rect = RandomRect(src.slow.width, src.slow.height);
    const int x = Between(-4, dest.slow.width);
    const int y = Between(-4, dest.slow.height);
    const int32_t flags = Below(2) == 0 ? kBltFastWait : kBltFastWait | kBltFastSrcColorKey;
    const int32_t fastStatus = dest.fast.BltFast(x, y, src.fast, rect, flags);
    const int32_t slowStatus = reference::BltFast(dest.slow, x, y, src.slow, rect, flags);
    ASSERT_EQ(fastStatus, slowStatus) << "case " << c << " rect " << Describe(rect);
    ASSERT_TRUE(Same(dest.fast, dest.slow))
        << "case " << c << " rect " << Describe(rect) << " at " << x << "," << y << " flags " << flags;
  }
}

TEST_F(Exactness, ScaledCopiesMatchTheReference) {
  for (int c = 0; c < 3000; ++c) {
    Pair src = MakePair(Between(1, 120), Between(1, 120), Below(5) != 0);
    Pair dest = MakePair(Between(1, 260), Between(1, 200), false);
    const Rect to = RandomRect(dest.slow.width, dest.slow.height);
    const Rect from = RandomRect(src.slow.width, src.slow.height);
    const int32_t flags = Below(3) == 0 ? kBltWait : kBltWait | kBltKeySrc;
    const int32_t fastStatus = dest.fast.Blt(to, src.fast, from, flags);
    const int32_t slowStatus = reference::Blt(dest.slow, to, src.slow, from, flags);
    ASSERT_EQ(fastStatus, slowStatus) << "case " << c;
    ASSERT_TRUE(Same(dest.fast, dest.slow))
        << "case " << c << " to " << Describe(to) << " from " << Describe(from) << " flags " << flags;
  }
}

TEST_F(Exactness, TheGamesOwnScalesMatchTheReference) {
  // A 16 x 16 cell over the whole screen, title letters 21 x 21 to 64 x 128, particles shrinking
  // from 77 to 3 pixels, and the background sheet at its own size and halved.
  struct Case {
    Rect to;
    int srcW, srcH;
    Rect from;
    int32_t flags;
  };
  const Case cases[] = {
      {{0, 0, 640, 480}, 64, 256, {32, 208, 48, 224}, kBltWait | kBltKeySrc},
      {{350, 47, 414, 175}, 640, 256, {483, 21, 504, 42}, kBltWait | kBltKeySrc},
      {{100, 100, 177, 177}, 640, 256, {256, 0, 272, 16}, kBltWait | kBltKeySrc},
      {{100, 100, 103, 103}, 640, 256, {272, 16, 288, 32}, kBltWait | kBltKeySrc},
      {{}, 640, 480, {}, kBltWait},
      {{}, 1280, 960, {}, kBltWait},
  };
  for (const Case& k : cases) {
    Pair src = MakePair(k.srcW, k.srcH, true);
    Pair dest = MakePair(640, 480, false);
    ASSERT_EQ(dest.fast.Blt(k.to, src.fast, k.from, k.flags), kBltOk);
    ASSERT_EQ(reference::Blt(dest.slow, k.to, src.slow, k.from, k.flags), kBltOk);
    ASSERT_TRUE(Same(dest.fast, dest.slow)) << "to " << Describe(k.to) << " from " << Describe(k.from);
  }
}

TEST_F(Exactness, RoundedBoxesMatchTheReference) {
  for (int c = 0; c < 3000; ++c) {
    Pair dest = MakePair(Between(1, 200), Between(1, 160), false);
    const int32_t x1 = Between(-40, dest.slow.width + 40);
    const int32_t y1 = Between(-40, dest.slow.height + 40);
    const int32_t x2 = Between(-40, dest.slow.width + 40);
    const int32_t y2 = Between(-40, dest.slow.height + 40);
    const int32_t cornerW = Between(-2, 60);
    const int32_t cornerH = Below(2) == 0 ? cornerW : Between(-2, 60);
    const int32_t line = Between(-1, 6);
    const int32_t style = Between(-1, 9);
    const int32_t fore = static_cast<int32_t>(rng() & 0xFFFFFF);
    const int32_t fill = static_cast<int32_t>(rng() & 0xFFFFFF);
    dest.fast.SetDrawWidth(line);
    dest.fast.SetForeColor(fore);
    dest.fast.SetFillColor(fill);
    dest.fast.SetFillStyle(style);
    dest.slow.drawWidth = line;
    dest.slow.foreColour = fore;
    dest.slow.fillColour = fill;
    dest.slow.fillStyle = style;
    dest.fast.DrawRoundedBox(x1, y1, x2, y2, cornerW, cornerH);
    reference::DrawRoundedBox(dest.slow, x1, y1, x2, y2, cornerW, cornerH);
    ASSERT_TRUE(Same(dest.fast, dest.slow))
        << "case " << c << " box " << x1 << "," << y1 << "," << x2 << "," << y2 << " corner " << cornerW << "x"
        << cornerH << " line " << line << " style " << style;
  }
}

TEST_F(Exactness, MenuPanelsMatchTheReference) {
  // The panels and cursor boxes as the menus draw them, on the screen-sized back buffer.
  struct Case {
    int32_t x1, y1, x2, y2, corner, style;
  };
  const Case cases[] = {
      {30, -20, 260, 60, 10, kFillSolid},
      {30, 100, 260, 500, 10, kFillSolid},
      {10, 110, 280, 150, 5, kFillUpwardDiagonal},
      {10, 350, 280, 390, 5, kFillUpwardDiagonal},
  };
  for (const Case& k : cases) {
    Pair dest = MakePair(640, 480, false);
    dest.fast.SetDrawWidth(1);
    dest.fast.SetForeColor(Rgb(100, 80, 100));
    dest.fast.SetFillColor(Rgb(250, 160, 70));
    dest.fast.SetFillStyle(k.style);
    dest.slow.foreColour = Rgb(100, 80, 100);
    dest.slow.fillColour = Rgb(250, 160, 70);
    dest.slow.fillStyle = k.style;
    dest.fast.DrawRoundedBox(k.x1, k.y1, k.x2, k.y2, k.corner, k.corner);
    reference::DrawRoundedBox(dest.slow, k.x1, k.y1, k.x2, k.y2, k.corner, k.corner);
    ASSERT_TRUE(Same(dest.fast, dest.slow)) << "box at " << k.x1 << "," << k.y1;
  }
}

}  // namespace
}  // namespace zepa
