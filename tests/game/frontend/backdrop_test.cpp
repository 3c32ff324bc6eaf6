// The backdrop pattern and the bouncing title word.
#include "game/frontend/backdrop.h"

#include <algorithm>
#include <vector>

#include "front_end_fixture.h"

namespace zepa::test {
namespace {

class BackdropTest : public FrontEndTest {
 protected:
  BackdropTest() { ClearBackBuffer(); }
  std::vector<uint16_t> BackBufferCopy() const {
    const DrawSurface& back = p.graphics.BackBuffer();
    return {back.Pixels(), back.Pixels() + kScreenWidth * kScreenHeight};
  }
};

constexpr int kSpriteLeft = 192;
constexpr int kSpriteTop = 64;

TEST_F(BackdropTest, FirstFrameStretchesTheCellAndPlacesTheSprites) {
  DrawMenuBackdrop(p.graphics, p.frontEnd);
  EXPECT_EQ(fe.ScrollPhase, 20);
  // Visible sprites of the first frame and how much of each shows; those at (0, -100), (200, -100),
  // (400, -100), (600, -100), (700, 380) and (750, 140) lie wholly off the screen.
  constexpr struct {
    int x, y, w, h;
  } kSprites[] = {{150, 140, 112, 80}, {300, 380, 112, 80}, {350, 140, 112, 80},
                  {500, 380, 112, 80}, {550, 140, 90, 80},  {100, 380, 112, 80}};
  for (const auto& s : kSprites) {
    SCOPED_TRACE(testing::Message() << s.x << ", " << s.y);
    EXPECT_TRUE(BackBlockIsSheet(s.x, s.y, kSpriteLeft, kSpriteTop, s.w, s.h));
    EXPECT_EQ(Back(s.x, s.y - 1), BackdropCellPixel(s.x, s.y - 1));
    if (s.x > 0) {
      EXPECT_EQ(Back(s.x - 1, s.y), BackdropCellPixel(s.x - 1, s.y));
    }
  }
  // Where no sprite lies, the stretched cell shows.
  constexpr int kCellPoints[][2] = {{0, 0}, {639, 0}, {0, 479}, {639, 479}, {20, 100}, {620, 300}, {10, 60}};
  for (const auto& c : kCellPoints) {
    EXPECT_EQ(Back(c[0], c[1]), BackdropCellPixel(c[0], c[1])) << c[0] << ", " << c[1];
  }
}

TEST_F(BackdropTest, SpritesMoveDownTwentyPixelsAFrameAndThePatternRepeatsEvery36Frames) {
  DrawMenuBackdrop(p.graphics, p.frontEnd);
  const std::vector<uint16_t> first = BackBufferCopy();
  DrawMenuBackdrop(p.graphics, p.frontEnd);
  EXPECT_EQ(fe.ScrollPhase, 40);
  EXPECT_TRUE(BackBlockIsSheet(150, 160, kSpriteLeft, kSpriteTop, 112, 80));
  // Frame 3: a sprite at y -60 shows its bottom 20 rows, one at y 420 its top 60 rows.
  DrawMenuBackdrop(p.graphics, p.frontEnd);
  EXPECT_TRUE(BackBlockIsSheet(0, 0, kSpriteLeft, kSpriteTop + 60, 112, 20));
  EXPECT_EQ(Back(0, 20), BackdropCellPixel(0, 20));
  EXPECT_TRUE(BackBlockIsSheet(300, 420, kSpriteLeft, kSpriteTop, 112, 60));
  // Frame 6: the first row of the pattern reaches the top edge, where the sprite at x 600 shows
  // its left 40 columns only; the one at y 480 draws nothing.
  for (int frame = 4; frame <= 6; ++frame) DrawMenuBackdrop(p.graphics, p.frontEnd);
  EXPECT_TRUE(BackBlockIsSheet(600, 0, kSpriteLeft, kSpriteTop, 40, 80));
  EXPECT_TRUE(BackBlockIsSheet(0, 0, kSpriteLeft, kSpriteTop, 112, 80));
  EXPECT_EQ(Back(300, 479), BackdropCellPixel(300, 479));
  for (int frame = 7; frame <= 37; ++frame) DrawMenuBackdrop(p.graphics, p.frontEnd);
  EXPECT_EQ(fe.ScrollPhase, 20);
  EXPECT_EQ(BackBufferCopy(), first);
}

TEST_F(BackdropTest, ScrollPhaseStaysWithinItsPeriod) {
  for (int frame = 0; frame < 100; ++frame) {
    DrawMenuBackdrop(p.graphics, p.frontEnd);
    ASSERT_GE(fe.ScrollPhase, 0);
    ASSERT_LT(fe.ScrollPhase, 720);
    ASSERT_EQ(fe.ScrollPhase % 20, 0);
  }
}

// Where a title letter stands: the top of its enlarged block in its column band, -1 if absent.
int LetterTop(const FrontEndTest& t, int letter) {
  const int x = 350 + 70 * letter + 32;
  for (int y = 0; y < kScreenHeight; ++y) {
    if (t.Back(x, y) != 0) return y;
  }
  return -1;
}

TEST_F(BackdropTest, FirstTitleFrameLiftsTheLettersByTheirOwnAngles) {
  DrawTitleWord(p.graphics, p.frontEnd);
  constexpr double kAngles[] = {6, 51, 96, 141};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(fe.TitleAngle[i], kAngles[i]) << i;
  constexpr struct {
    char letter;
    int top, sx, sy;
  } kLetters[] = {{'Z', 47, 483, 21}, {'E', 27, 378, 0}, {'P', 20, 609, 0}, {'A', 31, 294, 0}};
  for (int i = 0; i < 4; ++i) {
    const auto& l = kLetters[i];
    SCOPED_TRACE(l.letter);
    const int x = 350 + 70 * i;
    EXPECT_EQ(LetterTop(*this, i), l.top);
    // Each 21 x 21 cell, one pixel left of the glyph grid's, is stretched to 64 x 128.
    EXPECT_EQ(Back(x, l.top), SheetPixel(l.sx, l.sy));
    EXPECT_EQ(Back(x + 63, l.top + 127), SheetPixel(l.sx + 20, l.sy + 20));
    EXPECT_EQ(Back(x - 1, l.top + 60), 0);
    EXPECT_EQ(Back(x + 64, l.top + 60), 0);
    EXPECT_EQ(Back(x + 30, l.top + 128), 0);
  }
}

TEST_F(BackdropTest, EachLetterBouncesBetween20And50Every30Frames) {
  std::vector<int> tops[4];
  for (int frame = 0; frame < 60; ++frame) {
    ClearBackBuffer();
    DrawTitleWord(p.graphics, p.frontEnd);
    if (fe.TitleAngle[0] == 90.0) {
      EXPECT_LT(fe.TitleLift[0], 30.0);
      EXPECT_GT(fe.TitleLift[0], 29.9999);
    }
    for (int i = 0; i < 4; ++i) {
      tops[i].push_back(LetterTop(*this, i));
      ASSERT_EQ(fe.TitleAngle[i], static_cast<double>(static_cast<int>(fe.TitleAngle[i])));
      ASSERT_LT(fe.TitleAngle[i], 180.0);
    }
  }
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    for (int frame = 0; frame < 30; ++frame) {
      EXPECT_GE(tops[i][frame], 20);
      EXPECT_LE(tops[i][frame], 50);
      EXPECT_EQ(tops[i][frame + 30], tops[i][frame]);
    }
  }
  // The first letter reaches both ends: angle 0 and angle 90, where the factor 3.14 (not pi)
  // leaves the lift just short of 30.
  EXPECT_EQ(*std::min_element(tops[0].begin(), tops[0].end()), 20);
  EXPECT_EQ(*std::max_element(tops[0].begin(), tops[0].end()), 50);
  // Each letter runs 7.5 frames ahead of the one to its left: letter 2 is 15 frames ahead of 0.
  for (int frame = 0; frame < 30; ++frame) EXPECT_EQ(tops[2][frame], tops[0][frame + 15]) << frame;
}

TEST(RoundHalfEvenTest, HalvesGoToTheEvenNeighbour) {
  constexpr double kCases[][2] = {{0.5, 0},   {1.5, 2},  {2.5, 2},  {3.5, 4},    {-0.5, 0},  {-1.5, -2},
                                  {-2.5, -2}, {2.49, 2}, {2.51, 3}, {46.87, 47}, {20.0, 20}, {-0.2, 0}};
  for (const auto& c : kCases) {
    EXPECT_EQ(RoundHalfEven(c[0]), static_cast<int>(c[1])) << c[0];
  }
}

}  // namespace
}  // namespace zepa::test
