// The drawing operations on the RGB565 back buffer: clipping, refusals, scaling, rounded panels.
#include <gtest/gtest.h>

#include <algorithm>

#include "core/platform_error.h"
#include "graphics/graphics.h"
#include "headless/headless_host.h"

namespace zepa {
namespace {

// The marker is not 0, so a copied black pixel can be told from one never drawn. SheetValue gives
// the same number for column 564 of row 4 (4 * 1024 + 564), so a copy whose pixels are counted
// must not include that sheet position.
constexpr uint16_t kUntouched = 0x1234;

// Sheet pixels say where they came from: value = row * 1024 + column (never 0 for column >= 1).
uint16_t SheetValue(int x, int y) { return static_cast<uint16_t>(((y & 63) << 10) | (x & 1023)); }

// Rows repeat every 64, because SheetValue keeps six bits of y: in a 480-row picture, row 479
// carries the same values as row 31. Column 0 of rows 0, 64 and so on is 0, which a keyed copy
// skips.
Picture CoordinatePicture(int width, int height) {
  Picture p;
  p.width = width;
  p.height = height;
  p.pixels.resize(static_cast<size_t>(width) * height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) p.pixels[static_cast<size_t>(y) * width + x] = SheetValue(x, y);
  return p;
}

class DrawingTest : public ::testing::Test {
 protected:
  DrawingTest() : graphics(host) {
    // The sheet is 800 wide because the widest clipping case reads 700 columns starting at column
    // 100.
    graphics.SetSheet(kCharacterSheet, CoordinatePicture(800, 64));
    Clear();
  }
  // The back buffer keeps its contents between draws, so a test that counts pixels for several
  // cases has to clear it before each one. The fill treats the rows as one unbroken run of 640 *
  // 480 pixels.
  void Clear() {
    DrawSurface& back = graphics.BackBuffer();
    std::fill(back.Pixels(), back.Pixels() + 640 * 480, kUntouched);
  }
  uint16_t At(int x, int y) const { return graphics.BackBuffer().At(x, y); }
  int CountTouched() const {
    const DrawSurface& back = graphics.BackBuffer();
    return static_cast<int>(
        std::count_if(back.Pixels(), back.Pixels() + 640 * 480, [](uint16_t p) { return p != kUntouched; }));
  }

  // The host is declared first because graphics is constructed from it: members are built in
  // declaration order and destroyed in reverse, so the host outlives graphics.
  HeadlessHost host;
  Graphics graphics;
};

struct ClipCase {
  const char* name;
  int x, y, w, h;
  // Expected screen area (exclusive ends) and the sheet position shown at its top-left corner.
  int left, top, right, bottom;
  int firstSourceX, firstSourceY;
};

TEST_F(DrawingTest, KeyedCopyShowsExactlyThePartOnTheScreen) {
  constexpr int sx = 100;
  constexpr int sy = 10;
  constexpr ClipCase kCases[] = {
      {"inside", 300, 200, 32, 32, 300, 200, 332, 232, sx, sy},
      {"past the left edge", -10, 100, 32, 32, 0, 100, 22, 132, sx + 10, sy},
      {"past the right edge", 620, 100, 32, 32, 620, 100, 640, 132, sx, sy},
      {"past the bottom edge", 50, 470, 21, 21, 50, 470, 71, 480, sx, sy},
      {"past the top edge", 50, -5, 21, 21, 50, 0, 71, 16, sx, sy + 5},
      {"wider than the screen", -100, 0, 700, 32, 0, 0, 600, 32, sx + 100, sy},
  };
  // Clipping must move the source along with the destination. A 32-wide block at x -10 loses 10
  // columns, so 22 remain and the first one on screen comes from sheet column 110. The exact pixel
  // count catches spill and gaps, and the two opposite corners catch a shifted source.
  for (const ClipCase& c : kCases) {
    SCOPED_TRACE(c.name);
    Clear();
    graphics.BlitKeyed(c.x, c.y, kCharacterSheet, sx, sy, c.w, c.h);
    EXPECT_EQ(CountTouched(), (c.right - c.left) * (c.bottom - c.top));
    EXPECT_EQ(At(c.left, c.top), SheetValue(c.firstSourceX, c.firstSourceY));
    EXPECT_EQ(At(c.right - 1, c.bottom - 1),
              SheetValue(c.firstSourceX + (c.right - c.left) - 1, c.firstSourceY + (c.bottom - c.top) - 1));
  }
}

TEST_F(DrawingTest, BlocksWhollyOffTheScreenDrawNothing) {
  constexpr int kCases[][4] = {{-32, 10, 32, 32}, {-50, 10, 32, 32}, {640, 10, 32, 32}, {10, -32, 32, 32},
                               {10, 480, 32, 32}, {10, 10, 0, 32},   {10, 10, 32, 0},   {10, 10, -5, 32}};
  // The first blocks end or begin exactly on an edge, such as x -32 with width 32, whose exclusive
  // end is 0; the last three have no positive area. The source starts at column 1, where no pixel
  // is black, so even a keyed copy could not draw unnoticed.
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::Message() << c[0] << "," << c[1] << " " << c[2] << "x" << c[3]);
    graphics.BlitKeyed(c[0], c[1], kCharacterSheet, 1, 1, c[2], c[3]);
    graphics.BlitOpaque(c[0], c[1], kCharacterSheet, 1, 1, c[2], c[3]);
    EXPECT_EQ(CountTouched(), 0);
  }
}

TEST_F(DrawingTest, KeyedCopySkipsBlackAndOpaqueCopyDoesNot) {
  Picture p = CoordinatePicture(64, 64);
  p.pixels[5 * 64 + 7] = 0;
  // The first sheet gets a copy because the same picture is moved into the second one on the next
  // line.
  graphics.SetSheet(kCharacterSheet, Picture(p));
  graphics.SetSheet(kBackgroundSheet, std::move(p));
  graphics.BlitKeyed(0, 0, kCharacterSheet, 0, 0, 16, 16);
  EXPECT_EQ(At(7, 5), kUntouched);
  EXPECT_EQ(At(8, 5), SheetValue(8, 5));
  graphics.BlitOpaque(0, 0, kBackgroundSheet, 0, 0, 16, 16);
  EXPECT_EQ(At(7, 5), 0);
}

TEST(DrawSurfaceTest, CopiesRefuseRectanglesOutsideEitherSurface) {
  DrawSurface dest(640, 480);
  DrawSurface src(CoordinatePicture(64, 64));
  struct Case {
    const char* name;
    int32_t x, y;
    Rect source;
  } const kCases[] = {
      {"empty", 0, 0, {10, 10, 10, 20}},
      {"inverted", 0, 0, {20, 10, 10, 20}},
      {"source past its right edge", 0, 0, {60, 0, 70, 10}},
      {"source above its top", 0, 0, {0, -1, 10, 10}},
      {"destination past the right edge", 635, 0, {0, 0, 10, 10}},
      {"destination left of the screen", -1, 0, {0, 0, 10, 10}},
      {"destination below the screen", 0, 475, {0, 0, 10, 10}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(dest.CopyOpaque(c.x, c.y, src, c.source), CopyStatus::kRefused);
  }
  // A refused copy writes nothing at all, not even the part that would have fitted. This check
  // must stay ahead of the copy below, which succeeds and leaves pixels behind.
  EXPECT_TRUE(std::all_of(dest.Pixels(), dest.Pixels() + 640 * 480, [](uint16_t p) { return p == 0; }));
  // Ends are exclusive: 630 + 10 = 640 and 470 + 10 = 480 just fit, while the scaled copies below
  // reach one pixel too far, in the destination and then in the source.
  EXPECT_EQ(dest.CopyOpaque(630, 470, src, Rect{0, 0, 10, 10}), CopyStatus::kDone);
  EXPECT_EQ(dest.CopyScaled(Rect{0, 0, 641, 480}, src, Rect{0, 0, 16, 16}), CopyStatus::kRefused);
  EXPECT_EQ(dest.CopyScaled(Rect{0, 0, 640, 480}, src, Rect{0, 0, 65, 16}), CopyStatus::kRefused);
  // A surface without a picture has its own status, distinct from a bad rectangle.
  DrawSurface none;
  EXPECT_EQ(dest.CopyOpaque(0, 0, none, Rect{0, 0, 1, 1}), CopyStatus::kNoSurface);
}

TEST_F(DrawingTest, ScaledKeyedCopyFillsTheScreenFromOneCell) {
  Picture cell = CoordinatePicture(64, 64);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x)
      if ((x + y) % 3 == 0) cell.pixels[static_cast<size_t>(y + 8) * 64 + x + 4] = 0;
  graphics.SetSheet(kCharacterSheet, std::move(cell));
  // Each of the 16 by 16 source pixels becomes a block of 40 by 30 on screen. Pixel (45, 10) falls
  // in block (1, 0) and shows sheet position (5, 8); blocks whose indices add up to a multiple of
  // 3 were blackened above and stay undrawn.
  graphics.BlitScaledKeyed(0, 0, 640, 480, kCharacterSheet, 4, 8, 16, 16);
  for (int y = 0; y < 480; ++y) {
    for (int x = 0; x < 640; ++x) {
      const int cx = x / 40;
      const int cy = y / 30;
      const uint16_t expected = (cx + cy) % 3 == 0 ? kUntouched : SheetValue(cx + 4, cy + 8);
      ASSERT_EQ(At(x, y), expected) << "at " << x << "," << y;
    }
  }
}

TEST_F(DrawingTest, ScaledKeyedCopyStretchesAndShrinksByNearestSampling) {
  graphics.BlitScaledKeyed(350, 50, 64, 128, kCharacterSheet, 294, 0, 21, 21);
  // Every destination pixel comes from the source pixel under its centre.
  for (int dy = 0; dy < 128; ++dy)
    for (int dx = 0; dx < 64; ++dx)
      ASSERT_EQ(At(350 + dx, 50 + dy), SheetValue(294 + (2 * dx + 1) * 21 / 128, (2 * dy + 1) * 21 / 256));
  EXPECT_EQ(CountTouched(), 64 * 128);
  Clear();
  graphics.BlitScaledKeyed(10, 10, 3, 3, kCharacterSheet, 256, 0, 16, 16);
  EXPECT_EQ(CountTouched(), 9);
  EXPECT_EQ(At(11, 11), SheetValue(256 + 8, 8));
}

// Unlike the unscaled keyed copy, this one is not clipped: 577 + 64 = 641 is one column too many
// and nothing is drawn, while 576 + 64 = 640 and 352 + 128 = 480 still fit.
TEST_F(DrawingTest, ScaledCopyReachingPastAnEdgeIsRefusedWhole) {
  graphics.BlitScaledKeyed(577, 0, 64, 128, kCharacterSheet, 294, 0, 21, 21);
  graphics.BlitScaledKeyed(0, 353, 64, 128, kCharacterSheet, 294, 0, 21, 21);
  graphics.BlitScaledKeyed(-1, 0, 64, 128, kCharacterSheet, 294, 0, 21, 21);
  EXPECT_EQ(CountTouched(), 0);
  graphics.BlitScaledKeyed(576, 352, 64, 128, kCharacterSheet, 294, 0, 21, 21);
  EXPECT_EQ(CountTouched(), 64 * 128);
}

TEST_F(DrawingTest, BackgroundCopiesCoverTheWholeScreen) {
  graphics.SetSheet(kBackgroundSheet, CoordinatePicture(640, 480));
  graphics.BlitBackground();
  // The expected value here is 0, so this also shows that the background copy does not skip black.
  EXPECT_EQ(At(0, 0), SheetValue(0, 0));
  EXPECT_EQ(At(639, 479), SheetValue(639, 479));
  Clear();
  graphics.BlitBackgroundFast();
  EXPECT_EQ(At(123, 456), SheetValue(123, 456));
  // A background of another size is stretched over the screen by the whole-surface copy.
  graphics.SetSheet(kBackgroundSheet, CoordinatePicture(320, 240));
  graphics.BlitBackground();
  EXPECT_EQ(At(639, 479), SheetValue(319, 239));
  EXPECT_EQ(At(2, 2), SheetValue(1, 1));
}

TEST_F(DrawingTest, RoundedPanelAboveTheScreenShowsOnlyItsRowsOnScreen) {
  const int32_t outline = Rgb(190, 80, 50);
  const int32_t fill = Rgb(255, 196, 95);
  // The panel covers rows -20 to 59 and columns 30 to 259. Column 145 is far from the rounded
  // corners, so it crosses every visible row.
  graphics.DrawRoundedPanel(30, -20, 230, 80, 10, 10, 1, kFillSolid, outline, fill);
  for (int y = 0; y < 480; ++y) {
    const bool expectRow = y < 60;
    ASSERT_EQ(At(145, y) != kUntouched, expectRow) << "row " << y;
  }
  EXPECT_EQ(At(145, 59), ToRgb565(outline));  // bottom edge
  EXPECT_EQ(At(145, 30), ToRgb565(fill));
  EXPECT_EQ(At(30, 0), ToRgb565(outline));  // the top corners lie above the screen
  EXPECT_EQ(At(31, 0), ToRgb565(fill));
  EXPECT_EQ(At(30, 59), kUntouched);  // the lower corners are rounded
  EXPECT_EQ(At(259, 59), kUntouched);
  EXPECT_EQ(At(259, 40), ToRgb565(outline));
  EXPECT_EQ(At(260, 40), kUntouched);  // right edge exclusive
  EXPECT_EQ(At(29, 40), kUntouched);
}

TEST_F(DrawingTest, EachPanelUsesItsOwnFillStyle) {
  const int32_t outline = Rgb(100, 80, 100);
  const int32_t fill = Rgb(250, 160, 70);
  graphics.DrawRoundedPanel(10, 110, 270, 40, 5, 5, 1, kFillUpwardDiagonal, outline, fill);
  int gaps = 0;
  int lines = 0;
  for (int x = 20; x < 270; ++x) {
    const uint16_t p = At(x, 130);
    // The hatch leaves the pixels between its lines as they were, so the row holds both fill
    // colour and untouched background.
    gaps += p == kUntouched;
    lines += p == ToRgb565(fill);
  }
  EXPECT_GT(gaps, 150);
  EXPECT_GT(lines, 20);
  // The hatch runs upward to the right: one row down, the line sits one pixel to the left.
  for (int x = 20; x < 270; ++x) {
    if (At(x, 130) == ToRgb565(fill)) {
      EXPECT_EQ(At(x - 1, 131), ToRgb565(fill));
      break;
    }
  }
  // The solid panel follows the hatched one so that a fill style carried over from the earlier
  // call would show up as gaps.
  graphics.DrawRoundedPanel(10, 200, 270, 40, 5, 5, 1, kFillSolid, outline, fill);
  for (int x = 12; x < 278; ++x) ASSERT_EQ(At(x, 220), ToRgb565(fill)) << x;
}

TEST_F(DrawingTest, CoordinateSumsOutside16BitsAreAnError) {
  // The sums must stay within 32767, for source as well as destination: 32000 + 1000 and 32767 + 1
  // both go past it. The error comes before any drawing, as the final count confirms.
  EXPECT_THROW(graphics.BlitKeyed(32000, 0, kCharacterSheet, 0, 0, 1000, 10), PlatformError);
  EXPECT_THROW(graphics.BlitOpaque(0, 0, kCharacterSheet, 32767, 0, 1, 1), PlatformError);
  EXPECT_THROW(graphics.BlitScaledKeyed(0, 40000, 1, 1, kCharacterSheet, 0, 0, 1, 1), PlatformError);
  EXPECT_THROW(graphics.DrawRoundedPanel(0, 32760, 10, 10, 5, 5, 1, 0, 0, 0), PlatformError);
  EXPECT_THROW(graphics.BlitKeyed(0, 0, 4, 0, 0, 1, 1), PlatformError);  // no sheet id 4
  EXPECT_EQ(CountTouched(), 0);
}

// Red and blue keep five bits, so their step is 8, and green keeps six, with a step of 4. Red 8
// becomes 1 << 11 and green 4 becomes 1 << 5.
TEST(ColourTest, ValuesConvertToRgb565AndChannelsSaturate) {
  EXPECT_EQ(ToRgb565(Rgb(255, 255, 255)), 0xFFFF);
  EXPECT_EQ(ToRgb565(Rgb(7, 3, 7)), 0);  // below one step in every channel: as black as black
  EXPECT_EQ(ToRgb565(Rgb(8, 0, 0)), 0x0800);
  EXPECT_EQ(ToRgb565(Rgb(0, 4, 0)), 0x0020);
  // Red sits in the lowest byte, so without saturation 300 would spill into green.
  EXPECT_EQ(Rgb(300, 0, 0), 255);
}

}  // namespace
}  // namespace zepa
