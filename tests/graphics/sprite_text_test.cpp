// Sprite text: glyph cells, glyph placement, the shake and what it takes from the shared generator.
#include "graphics/sprite_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string_view>

#include "support/test_support.h"

namespace zepa {
namespace {

// Gives the expected colour in the back buffer's own 565 format, so blocks can be compared
// exactly.
uint16_t SheetPixel(int x, int y) { return test::Rgb888To565(test::SheetColour(x, y)); }

class SpriteTextTest : public ::testing::Test {
 protected:
  SpriteTextTest() {
    hp.LoadSheets();
    Clear();
  }
  void Clear() {
    DrawSurface& back = graphics.BackBuffer();
    std::fill(back.Pixels(), back.Pixels() + kScreenWidth * kScreenHeight, uint16_t{0});
  }
  // Black counts as not drawn here, so the totals in these tests rely on glyph cells without black
  // pixels.
  int CountDrawn() const {
    const DrawSurface& back = graphics.BackBuffer();
    return static_cast<int>(
        std::count_if(back.Pixels(), back.Pixels() + kScreenWidth * kScreenHeight, [](uint16_t v) { return v != 0; }));
  }
  // True when the 21 x 21 block at (x, y) on the screen is the sheet's block at (sx, sy).
  bool BlockIs(int x, int y, int sx, int sy) const {
    for (int v = 0; v < 21; ++v) {
      for (int u = 0; u < 21; ++u) {
        if (graphics.BackBuffer().At(x + u, y + v) != SheetPixel(sx + u, sy + v)) return false;
      }
    }
    return true;
  }

  // Must be declared before the two references, which are bound to objects inside its program.
  // Since random is a reference, its count includes what DrawSpriteText draws.
  test::HeadlessProgram hp;
  Graphics& graphics = hp.program->graphics;
  Random& random = hp.program->random;
};

TEST(GlyphCellTest, LettersAndDigitsMapToTheirCells) {
  constexpr struct {
    char c;
    // Cells run 16 to a sheet row: P at 15 ends the first row and Q at 16 begins the second.
    // Digits start the third row at 32, leaving 26 to 31 after Z.
    int cell;
  } kCases[] = {{'A', 0}, {'P', 15}, {'Q', 16}, {'Z', 25}, {'0', 32}, {'1', 33}, {'9', 41}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.c);
    EXPECT_EQ(GlyphCell(c.c), c.cell);
  }
}

TEST_F(SpriteTextTest, StillTextCopiesEachGlyphCellToItsPlace) {
  // Glyphs advance by 21 + 10 = 31 pixels. Y is cell 24, row 1 and column 8, so its block starts
  // at 295 + 8 * 21 = 463 across and 21 down.
  DrawSpriteText(graphics, random, "PLAYER1", 40, 200, 10, 0);
  constexpr struct {
    char c;
    int left, sx, sy;
  } kGlyphs[] = {{'P', 40, 610, 0},  {'L', 71, 526, 0},   {'A', 102, 295, 0}, {'Y', 133, 463, 21},
                 {'E', 164, 379, 0}, {'R', 195, 316, 21}, {'1', 226, 316, 42}};
  for (const auto& g : kGlyphs) {
    SCOPED_TRACE(g.c);
    EXPECT_TRUE(BlockIs(g.left, 200, g.sx, g.sy));
  }
  EXPECT_EQ(CountDrawn(), 7 * 21 * 21);
  // Two numbers per character are taken even with the shake off.
  EXPECT_EQ(random.Drawn(), 14u);
}

TEST_F(SpriteTextTest, EveryCharacterTakesTwoNumbersOnOrOffTheScreen) {
  constexpr struct {
    const char* name;
    std::string_view text;
    int x, y, shake;
    int pixels;
  } kCases[] = {
      {"empty", "", 40, 100, 1, 0},
      {"empty, still", "", 40, 100, 0, 0},
      {"still", "OK", 40, 100, 0, 2 * 21 * 21},
      {"shaken", "OK", 40, 100, 1, 2 * 21 * 21},
      {"first glyph cut at the right edge, the rest off the screen", "CANCEL", 630, 100, 0, 10 * 21},
      {"wholly below the screen", "KEY1", 40, 480, 0, 0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    Clear();
    // The generator runs on from case to case, so the difference is checked. The cost must depend
    // on text length alone, or hiding text or stopping its shake would alter the numbers later
    // users receive.
    const uint64_t before = random.Drawn();
    DrawSpriteText(graphics, random, c.text, c.x, c.y, 17, c.shake);
    EXPECT_EQ(random.Drawn() - before, 2 * c.text.size());
    // CANCEL at x = 630 leaves 10 columns of its first glyph on the screen, 10 * 21 pixels; the
    // next glyph would start at 668.
    EXPECT_EQ(CountDrawn(), c.pixels);
  }
}

TEST_F(SpriteTextTest, ShakeMovesEachGlyphZeroToTwoPixelsLeftAndUpByItsOwnNumbers) {
  constexpr int kX = 100;
  constexpr int kY = 100;
  constexpr int kSpacing = 10;
  std::set<int> seenDx;
  std::set<int> seenDy;
  for (int call = 0; call < 60; ++call) {
    SCOPED_TRACE(call);
    // The first number of each character moves it across, the second moves it up.
    Random twin = random;
    // The copied generator foretells the shake without advancing the real one. It has to be copied
    // before each draw and read in the same order, across then up for each character.
    int dx[2];
    int dy[2];
    for (int i = 0; i < 2; ++i) {
      dx[i] = static_cast<int>(std::floor(twin.Next() * 3));
      dy[i] = static_cast<int>(std::floor(twin.Next() * 3));
    }
    Clear();
    DrawSpriteText(graphics, random, "ZA", kX, kY, kSpacing, 1);
    // Z is cell 25, row 1 and column 9; A is cell 0.
    constexpr int kSources[2][2] = {{295 + 9 * 21, 21}, {295, 0}};
    for (int i = 0; i < 2; ++i) {
      const int rest = kX + i * (21 + kSpacing);
      ASSERT_GE(dx[i], 0);
      ASSERT_LE(dx[i], 2);
      ASSERT_GE(dy[i], 0);
      ASSERT_LE(dy[i], 2);
      EXPECT_TRUE(BlockIs(rest - dx[i], kY - dy[i], kSources[i][0], kSources[i][1]));
      // Never right of or below the resting place.
      EXPECT_EQ(graphics.BackBuffer().At(rest + 21 - dx[i], kY + 10), 0);
      EXPECT_EQ(graphics.BackBuffer().At(rest + 10, kY + 21 - dy[i]), 0);
      seenDx.insert(dx[i]);
      seenDy.insert(dy[i]);
    }
    EXPECT_EQ(CountDrawn(), 2 * 21 * 21);
  }
  // Over 120 glyphs all three shifts must turn up, so a shake stuck at one value fails even if it
  // matches the prediction.
  EXPECT_EQ(seenDx, (std::set<int>{0, 1, 2}));
  EXPECT_EQ(seenDy, (std::set<int>{0, 1, 2}));
}

}  // namespace
}  // namespace zepa
