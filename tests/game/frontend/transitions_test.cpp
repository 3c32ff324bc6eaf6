// The panel swap and the curtain: their frames, where the sliding panels stand in each, the two
// background halves, and that nothing in them reads input.
#include "game/frontend/transitions.h"

#include <vector>

#include "front_end_fixture.h"

namespace zepa::test {
namespace {

enum class Kind { kNone, kFill, kOutline };

// What a panel puts into column 145 (clear of rounded corners) of each row, for counter t; later
// panels lie over earlier ones.
std::vector<Kind> SwapColumn(int t) {
  std::vector<Kind> rows(kScreenHeight, Kind::kNone);
  const int panels[][2] = {{t - 380, 440}, {t + 100, 400 - t}, {t - 490, 70}};
  for (const auto& panel : panels) {
    const int top = panel[0];
    const int h = panel[1];
    if (h <= 0) continue;
    for (int y = std::max(top, 0); y < std::min(top + h, kScreenHeight); ++y) {
      rows[static_cast<size_t>(y)] = (y == top || y == top + h - 1) ? Kind::kOutline : Kind::kFill;
    }
  }
  return rows;
}

class TransitionsTest : public FrontEndTest {
 protected:
  // Records column 145 of every presented frame.
  void RecordColumns() {
    hp.host.SetFrameHook([this](uint64_t) {
      std::vector<Kind> rows;
      for (int y = 0; y < kScreenHeight; ++y) {
        const uint16_t v = Shown(145, y);
        rows.push_back(v == kPanelFill565 ? Kind::kFill : v == kPanelOutline565 ? Kind::kOutline : Kind::kNone);
      }
      columns.push_back(rows);
    });
  }
  std::vector<std::vector<Kind>> columns;
};

TEST_F(TransitionsTest, PanelSwapsRunTheirCountersUpAndDown) {
  constexpr struct {
    const char* name;
    void (*run)(FrontEndState&, Input&, Graphics&, FramePacer&);
    int firstT, step;
  } kCases[] = {{"in", PanelSwapIn, 0, 10}, {"out", PanelSwapOut, 480, -10}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    columns.clear();
    RecordColumns();
    c.run(p.frontEnd, p.input, p.graphics, p.pacing);
    ASSERT_EQ(columns.size(), 49u);
    for (int frame = 0; frame < 49; ++frame) {
      const int t = c.firstT + c.step * frame;
      SCOPED_TRACE(testing::Message() << "t " << t);
      EXPECT_EQ(columns[static_cast<size_t>(frame)], SwapColumn(t));
    }
  }
}

TEST_F(TransitionsTest, PanelSwapInStartsAndEndsOnThePanelsAtRest) {
  RecordColumns();
  PanelSwapIn(p.frontEnd, p.input, p.graphics, p.pacing);
  ASSERT_EQ(columns.size(), 49u);
  // First frame: the old column stands where the column rests, the new column's lower 60 rows
  // where the header tab rests. Last frame: the new column from y 100, the new tab from y -10.
  for (const size_t frame : {size_t{0}, size_t{48}}) {
    SCOPED_TRACE(frame);
    const std::vector<Kind>& rows = columns[frame];
    for (int y = 0; y < kScreenHeight; ++y) {
      const Kind expected = (y == 59 || y == 100) ? Kind::kOutline : (y < 59 || y > 100) ? Kind::kFill : Kind::kNone;
      EXPECT_EQ(rows[static_cast<size_t>(y)], expected) << "y " << y;
    }
  }
}

TEST_F(TransitionsTest, TransitionsReadNoInputButKeepItCurrent) {
  fe.MenuCursor = 2;
  fe.MoveCooldown = 5;
  fe.ChoiceCooldown = 3;
  Hold(DIK_DOWN);
  Hold(DIK_SLASH);
  constexpr struct {
    const char* name;
    void (*run)(FrontEndState&, Input&, Graphics&, FramePacer&);
    uint64_t frames;
  } kCases[] = {
      {"PanelSwapIn", PanelSwapIn, 49}, {"PanelSwapOut", PanelSwapOut, 49}, {"CurtainClose", CurtainClose, 16}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const uint64_t framesBefore = Frames();
    const int16_t phaseBefore = fe.ScrollPhase;
    const double angleBefore = fe.TitleAngle[0];
    c.run(p.frontEnd, p.input, p.graphics, p.pacing);
    EXPECT_EQ(Frames() - framesBefore, c.frames);
    // The backdrop and the title move on through every frame.
    EXPECT_EQ(fe.ScrollPhase, (phaseBefore + 20 * static_cast<int>(c.frames)) % 720);
    EXPECT_EQ(fe.TitleAngle[0],
              static_cast<double>((static_cast<int>(angleBefore) + 6 * static_cast<int>(c.frames)) % 180));
    EXPECT_EQ(fe.MenuCursor, 2);
    EXPECT_EQ(fe.MoveCooldown, 5);
    EXPECT_EQ(fe.ChoiceCooldown, 3);
    EXPECT_EQ(input.InputState[KeySet1][AxisY], 1);
    EXPECT_NE(input.InputState[KeySet1][Button2], 0);
  }
  // No words: the only takers of random numbers in the front end are its words.
  EXPECT_EQ(p.random.Drawn(), 0u);
}

TEST_F(TransitionsTest, CurtainHalvesCarryTheMiddleOfTheBackgroundInFromTheSides) {
  std::vector<std::vector<uint16_t>> frames;
  hp.host.SetFrameHook([&](uint64_t) { frames.push_back(hp.host.LastFrame()); });
  CurtainClose(p.frontEnd, p.input, p.graphics, p.pacing);
  ASSERT_EQ(frames.size(), 16u);
  auto at = [&](size_t frame, int x, int y) { return frames[frame][static_cast<size_t>(y) * kScreenWidth + x]; };
  for (size_t frame = 0; frame < 16; ++frame) {
    SCOPED_TRACE(frame);
    const int t = 1 + 20 * static_cast<int>(frame);
    for (const int y : {0, 59, 90, 240, 479}) {
      SCOPED_TRACE(y);
      for (int x = 0; x < kScreenWidth; ++x) {
        if (x < t) {
          // Left half: background columns 320-t..319 against the left edge.
          ASSERT_EQ(at(frame, x, y), BackPixel(320 - t + x, y)) << x;
        } else if (x >= 640 - t) {
          // Right half: background columns 320..319+t against the right edge.
          ASSERT_EQ(at(frame, x, y), BackPixel(320 + x - (640 - t), y)) << x;
        } else if (y == 90) {
          // Between the halves the menu still shows: no background pixel of row 90 (whose red is
          // 90 mod 32) is left there, since the backdrop covers the whole screen.
          ASSERT_NE(at(frame, x, y) >> 11, 90 % 32) << x;
        }
      }
    }
  }
}

}  // namespace
}  // namespace zepa::test
