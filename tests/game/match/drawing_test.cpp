// Match drawing: towers, the selection marker, shaking shots and the ammunition rows.
#include <gtest/gtest.h>

#include <algorithm>

#include "game/match/match_fixture.h"

namespace zepa::test {
namespace {

// Compares single back buffer pixels with the sheet pixels they should have been copied from. Each
// test starts from two settled towers on a black buffer, so a pixel that reads 0 was not drawn on.
class DrawingTest : public PictureTest {
 protected:
  DrawingTest() {
    Settle();
    DrawSurface& back = p.graphics.BackBuffer();
    std::fill(back.Pixels(), back.Pixels() + back.Width() * back.Height(), uint16_t{0});
  }
  uint16_t At(int x, int y) const { return p.graphics.BackBuffer().At(x, y); }
  // The sheet pixel's colour after conversion to the screen's 16-bit format, so that it can be
  // compared directly with At().
  static uint16_t Sheet(int x, int y) { return Rgb888To565(SheetColour(x, y)); }
};

TEST_F(DrawingTest, TowerAtRestWithTheMarkerOverTheBase) {
  DrawTower(p.graphics, random, match.Players[1], 1);
  DrawTower(p.graphics, random, match.Players[2], 2);
  for (const int k : {1, 2}) {
    SCOPED_TRACE(k);
    const int x = k == 1 ? 30 : 540;
    const int column = k == 1 ? 0 : 96;
    // Marker over the top 32 rows of the base, the base's lower 15 rows below it.
    EXPECT_EQ(At(x, 420), Sheet(column, 0));
    EXPECT_EQ(At(x + 63, 451), Sheet(column + 63, 31));
    // The base's picture starts at sheet row 160. Screen row 452 is 32 rows below the base's top
    // at 420, so it shows sheet row 160 + 32 = 192, and the last base row, 466, shows row 206.
    EXPECT_EQ(At(x, 452), Sheet(column, 192));
    EXPECT_EQ(At(x + 63, 466), Sheet(column + 63, 206));
    EXPECT_EQ(At(x, 467), 0);
    for (const int y : {388, 356, 324}) {
      EXPECT_EQ(At(x, y), Sheet(column, 64));
      EXPECT_EQ(At(x + 63, y + 31), Sheet(column + 63, 95));
    }
    EXPECT_EQ(At(x, 323), 0);
    EXPECT_EQ(At(x - 1, 400), 0);
    EXPECT_EQ(At(x + 64, 400), 0);
  }
}

TEST_F(DrawingTest, MarkerFollowsTheSelection) {
  Player(1).selected = 2;
  DrawTower(p.graphics, random, match.Players[1], 1);
  EXPECT_EQ(At(30, 356), Sheet(0, 0));
  // With the marker moved up to unit 2 at y 356, the base's own first row shows at 420.
  EXPECT_EQ(At(30, 420), Sheet(0, 160));
}

TEST_F(DrawingTest, AmmunitionIconPositions) {
  // Icons are 32 wide and 35 apart, which leaves a gap of 3 pixels. Player 1's row grows
  // rightwards from 13, player 2's leftwards from 605.
  constexpr int kPlayer1[] = {13, 48, 83, 118, 153};
  constexpr int kPlayer2[] = {605, 570, 535, 500, 465};
  DrawTower(p.graphics, random, match.Players[1], 1);
  DrawTower(p.graphics, random, match.Players[2], 2);
  for (int d = 0; d < 5; ++d) {
    SCOPED_TRACE(d);
    EXPECT_EQ(At(kPlayer1[d], 10), Sheet(64, 64));
    EXPECT_EQ(At(kPlayer1[d] + 31, 41), Sheet(95, 95));
    EXPECT_EQ(At(kPlayer1[d] - 1, 10), 0);
    EXPECT_EQ(At(kPlayer2[d], 10), Sheet(160, 64));
    EXPECT_EQ(At(kPlayer2[d] + 31, 41), Sheet(191, 95));
    EXPECT_EQ(At(kPlayer2[d] + 32, 10), 0);
  }
  EXPECT_EQ(At(188, 10), 0);  // a sixth icon's place
  EXPECT_EQ(At(430, 10), 0);
  EXPECT_EQ(At(13, 9), 0);
  EXPECT_EQ(At(13, 42), 0);
}

TEST_F(DrawingTest, NoAmmunitionNoIcons) {
  // A negative stock must draw nothing, just like an empty one.
  for (const int16_t ammo : {int16_t{0}, int16_t{-3}}) {
    Player(1).ammo = ammo;
    Player(2).ammo = ammo;
    DrawTower(p.graphics, random, match.Players[1], 1);
    DrawTower(p.graphics, random, match.Players[2], 2);
    // Row 20 lies inside the icon rows 10 to 41, so one scan across it would meet an icon at any
    // x.
    for (int x = 0; x < 640; ++x) EXPECT_EQ(At(x, 20), 0) << x;
  }
}

// The rails hold eight icons each, from the corners to x 302 and from x 338. A ninth (a shot
// dropped and scoring in one frame), or a stock far beyond any match, draws no icon past them.
TEST_F(DrawingTest, AmmunitionRowStopsAtTheRailsInnerEnd) {
  constexpr int kRail1End = 302;
  constexpr int kRail2Start = 338;
  for (const int16_t ammo : {int16_t{8}, int16_t{9}, int16_t{30000}}) {
    SCOPED_TRACE(ammo);
    DrawSurface& back = p.graphics.BackBuffer();
    std::fill(back.Pixels(), back.Pixels() + back.Width() * back.Height(), uint16_t{0});
    Player(1).ammo = ammo;
    Player(2).ammo = ammo;
    DrawTower(p.graphics, random, match.Players[1], 1);
    DrawTower(p.graphics, random, match.Players[2], 2);
    // Icon d starts at 35d - 22 for player 1 and at 640 - 35d for player 2. The eighth ones start
    // at 258 and 360; a ninth would start at 293 and 325 and run past the rail ends.
    for (int d = 1; d <= 9; ++d) {
      SCOPED_TRACE(d);
      const bool shown = d <= 8;
      EXPECT_EQ(At(35 * d - 22, 10) != 0, shown);
      EXPECT_EQ(At(640 - 35 * d, 10) != 0, shown);
    }
    for (int y = 10; y < 42; ++y) {
      for (int x = kRail1End; x < kRail2Start; ++x) ASSERT_EQ(At(x, y), 0) << x << ", " << y;
    }
  }
}

TEST_F(DrawingTest, ShotShakesByUpToFourPixels) {
  Fire(1, 3, 94, 200);
  for (int f = 0; f < 20; ++f) {
    SCOPED_TRACE(f);
    DrawSurface& back = p.graphics.BackBuffer();
    std::fill(back.Pixels(), back.Pixels() + back.Width() * back.Height(), uint16_t{0});
    // A copy taken before drawing yields the same numbers the drawing will take: the first shifts
    // x, the second y. Truncating 5 times a number below 1 gives 0 to 4, for example 4.95 becomes
    // 4.
    Random replay = random;
    const uint64_t before = random.Drawn();
    DrawTower(p.graphics, random, match.Players[1], 1);
    EXPECT_EQ(random.Drawn() - before, 2u);
    const int dx = static_cast<int>(5 * replay.Next());
    const int dy = static_cast<int>(5 * replay.Next());
    ASSERT_LE(dx, 4);
    ASSERT_LE(dy, 4);
    EXPECT_EQ(At(94 + dx, 200 + dy), Sheet(64, 64));
    EXPECT_EQ(At(94 + dx + 31, 200 + dy + 31), Sheet(95, 95));
    EXPECT_EQ(At(94 + dx - 1, 200 + dy), 0);
    EXPECT_EQ(At(94 + dx, 200 + dy - 1), 0);
    EXPECT_EQ(At(94 + dx + 32, 200 + dy + 31), 0);
  }
}

TEST_F(DrawingTest, UnitAboveTheScreenIsNotDrawn) {
  // The settled tower ends at unit 3, so the top index is raised to bring unit 4 into the drawing.
  Player(1).topUnit = 4;
  Player(1).units[4] = Unit{30, -32, 0};
  DrawTower(p.graphics, random, match.Players[1], 1);
  // Stops before row 10, where the ammunition icons begin and cover x 30 as well.
  for (int y = 0; y < 10; ++y) EXPECT_EQ(At(30, y), 0) << y;
  Player(1).units[4].y = -31.5;  // drawn from row floor(-31.5) = -32: still nothing
  DrawTower(p.graphics, random, match.Players[1], 1);
  EXPECT_EQ(At(30, 0), 0);
  Player(1).units[4].y = -31;
  DrawTower(p.graphics, random, match.Players[1], 1);
  // At y -31 only the last of the unit's 32 rows is on the screen, so row 0 shows sheet row 64 +
  // 31.
  EXPECT_EQ(At(30, 0), Sheet(0, 64 + 31));
}

}  // namespace
}  // namespace zepa::test
