// The option screen: device cycling, its cooldown, which devices control it, "OK" and "CANCEL",
// and the way in from the mode menu and back.
#include <string>
#include <vector>

#include "front_end_fixture.h"
#include "game/frontend/option_screen.h"

namespace zepa::test {
namespace {

using OptionScreenTest = FrontEndTest;

TEST(NextDeviceTest, StepsThroughTheFourDevicesPassingOverTheOtherPlayers) {
  constexpr struct {
    int16_t device, other, next;
  } kCases[] = {
      {1, 2, 3}, {2, 1, 3}, {2, 3, 4}, {3, 4, 1}, {4, 1, 2}, {4, 2, 1}, {3, 1, 4}, {1, 3, 2},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.device << " past " << c.other);
    EXPECT_EQ(NextDevice(c.device, c.other), c.next);
  }
}

TEST_F(OptionScreenTest, AHeldButtonCyclesPlayerOnesDeviceEverySevenFramesSkippingPlayerTwos) {
  fe.PendingDevice1 = KeySet1;
  fe.PendingDevice2 = KeySet2;
  Hold(DIK_SLASH);
  std::vector<std::string> shown;
  for (int frame = 1; frame <= 22; ++frame) {
    ASSERT_FALSE(OptionScreenFrame(p));
    shown.emplace_back(DeviceLabel(fe, fe.PendingDevice1));
  }
  std::vector<std::string> expected;
  for (int frame = 1; frame <= 22; ++frame) {
    expected.emplace_back(frame < 8 ? "JOY1" : frame < 15 ? "JOY2" : frame < 22 ? "KEY1" : "JOY1");
  }
  EXPECT_EQ(shown, expected);
  EXPECT_EQ(fe.PendingDevice2, KeySet2);
  EXPECT_EQ(input.PlayerDevice[1], KeySet1);
}

TEST_F(OptionScreenTest, TheDevicesAssignedWhenItOpenedKeepControlWhileOthersAreChosen) {
  fe.PendingDevice1 = 3;
  fe.PendingDevice2 = 4;
  input.InputState[3][AxisY] = 1;
  input.InputState[4][Button2] = -1;
  ASSERT_FALSE(OptionScreenFrame(p));
  EXPECT_EQ(fe.MenuCursor, 0);
  EXPECT_EQ(fe.PendingDevice1, 3);

  Hold(DIK_V);  // key set 2, still player 2's device
  ASSERT_FALSE(OptionScreenFrame(p));
  EXPECT_EQ(fe.MenuCursor, 1);
}

TEST_F(OptionScreenTest, AFrameShowsThePendingDeviceNamesUnderTheLabels) {
  fe.PendingDevice1 = 3;
  fe.PendingDevice2 = 4;
  fe.MenuCursor = 2;
  ASSERT_FALSE(OptionScreenFrame(p));
  EXPECT_EQ(p.random.Drawn(), kOptionScreenDraws);
  // With the cursor on "OK" both names stand still: "JOY1" at (140, 150), "JOY2" at (140, 230).
  constexpr int kJ = 9, kO = 14, kY = 24, k1 = 33, k2 = 34;
  constexpr int kLetters[] = {kJ, kO, kY};
  for (int i = 0; i < 3; ++i) {
    const int sx = 295 + (kLetters[i] % 16) * 21;
    const int sy = (kLetters[i] / 16) * 21;
    EXPECT_TRUE(BackBlockIsSheet(140 + 31 * i, 150, sx, sy, 21, 21)) << i;
    EXPECT_TRUE(BackBlockIsSheet(140 + 31 * i, 230, sx, sy, 21, 21)) << i;
  }
  EXPECT_TRUE(BackBlockIsSheet(140 + 93, 150, 295 + (k1 % 16) * 21, 42, 21, 21));
  EXPECT_TRUE(BackBlockIsSheet(140 + 93, 230, 295 + (k2 % 16) * 21, 42, 21, 21));
}

TEST_F(OptionScreenTest, TheCursorBoxSpansTheLabelRowOfItsItem) {
  for (int16_t item = 0; item <= 3; ++item) {
    SCOPED_TRACE(item);
    fe.PendingDevice1 = KeySet1;
    fe.PendingDevice2 = KeySet2;
    fe.MenuCursor = item;
    ASSERT_FALSE(OptionScreenFrame(p));
    const int top = 110 + 80 * item;
    for (int y = 105; y < 395; ++y) {
      const bool edge = y == top || y == top + 39;
      EXPECT_EQ(Shown(20, y) == kCursorOutline565, edge) << "y " << y;
    }
  }
}

// Plays the option screen as a player would: changes each player's device, then moves to the
// closing item and chooses it. Frames are told apart by the random numbers their words take.
class OptionScreenSession {
 public:
  OptionScreenSession(FrontEndTest& test, HeadlessHost& host, Program& p, int16_t closingItem)
      : test_(test), p_(p), closingItem_(closingItem), lastDrawn_(p.random.Drawn()) {
    host.SetFrameHook([this](uint64_t) { Step(); });
  }
  int swapOutFrames = 0;

 private:
  void Step() {
    const uint64_t drawn = p_.random.Drawn();
    const bool optionFrame = drawn - lastDrawn_ == kOptionScreenDraws;
    lastDrawn_ = drawn;
    if (!optionFrame) {
      ++swapOutFrames;
      return;
    }
    FrontEndState& fe = p_.frontEnd;
    const bool player1Done = fe.PendingDevice1 == 4;  // KEY1 -> JOY1 -> JOY2
    const bool player2Done = fe.PendingDevice2 != KeySet2;
    int16_t target = 0;
    bool choose = false;
    if (!player1Done) {
      choose = true;
    } else if (!player2Done) {
      target = 1;
      choose = fe.MenuCursor == 1;
    } else {
      target = closingItem_;
      choose = fe.MenuCursor == closingItem_;
    }
    test_.Hold(DIK_DOWN, fe.MenuCursor < target);
    test_.Hold(DIK_SLASH, choose);
  }

  FrontEndTest& test_;
  Program& p_;
  int16_t closingItem_;
  uint64_t lastDrawn_;
};

TEST_F(OptionScreenTest, OkStoresTheChoicesAndCancelDropsThem) {
  constexpr struct {
    const char* name;
    int16_t item;
    int16_t player1, player2;
  } kCases[] = {{"OK", 2, 4, 3}, {"CANCEL", 3, KeySet1, KeySet2}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    input.PlayerDevice[1] = KeySet1;
    input.PlayerDevice[2] = KeySet2;
    fe.MenuCursor = 2;  // as the mode menu leaves it
    OptionScreenSession session(*this, hp.host, p, c.item);
    RunOptionScreen(p);
    EXPECT_EQ(input.PlayerDevice[1], c.player1);
    EXPECT_EQ(input.PlayerDevice[2], c.player2);
    EXPECT_EQ(fe.MenuCursor, 0);
    EXPECT_EQ(session.swapOutFrames, 49);
    hp.host.SetFrameHook(nullptr);
    hp.host.Keys().ReleaseAllKeys();
  }
}

// From the mode menu into the option screen and back, with key set 1 only, as a player would:
// down twice, choose "OPTION", change player 1's device, go down to "OK" and choose it.
TEST_F(OptionScreenTest, FromTheModeMenuAndBackWithADeviceChange) {
  enum class Screen { kModeMenu, kOption, kTransition };
  std::vector<Screen> screens;
  std::vector<int16_t> cursorOnFirstOptionFrame;
  uint64_t lastDrawn = 0;
  int phase = 0;
  int modeFramesAfter = 0;
  hp.host.SetFrameHook([&](uint64_t) {
    const uint64_t drawn = p.random.Drawn() - lastDrawn;
    lastDrawn = p.random.Drawn();
    const Screen screen = drawn == kModeMenuDraws     ? Screen::kModeMenu
                          : drawn == kOptionScreenDraws ? Screen::kOption
                                                        : Screen::kTransition;
    ASSERT_TRUE(screen != Screen::kTransition || drawn == 0);
    if (screens.empty() || screens.back() != screen) screens.push_back(screen);
    switch (phase) {
      case 0:  // mode menu: down to "OPTION", then choose it
        Hold(DIK_DOWN, fe.MenuCursor < 2);
        Hold(DIK_SLASH, fe.MenuCursor == 2);
        if (screen == Screen::kTransition) phase = 1;
        break;
      case 1:  // the panels swap: let go
        Hold(DIK_SLASH, false);
        if (screen == Screen::kOption) {
          cursorOnFirstOptionFrame.push_back(fe.MenuCursor);
          Hold(DIK_SLASH);  // one press on "PLAYER1"
          phase = 2;
        }
        break;
      case 2:  // down to "OK" and choose it
        Hold(DIK_SLASH, fe.MenuCursor == 2);
        Hold(DIK_DOWN, fe.MenuCursor < 2);
        if (screen == Screen::kTransition) phase = 3;
        break;
      case 3:  // the panels swap back; let go in time
        hp.host.Keys().ReleaseAllKeys();
        if (screen == Screen::kModeMenu) phase = 4;
        break;
      default:  // back on the mode menu: key set 1 still moves the cursor, by the third pass
        ++modeFramesAfter;
        if (modeFramesAfter == 1) {
          EXPECT_EQ(fe.MenuCursor, 0);
          Hold(DIK_DOWN);
        } else if (fe.MenuCursor == 1 || modeFramesAfter > 20) {
          EXPECT_EQ(fe.MenuCursor, 1);
          hp.host.QueueClick();
        }
        break;
    }
  });
  EXPECT_THROW(RunFrontEnd(p), ProcessEnd);
  const std::vector<Screen> expected = {Screen::kModeMenu, Screen::kTransition, Screen::kOption,
                                        Screen::kTransition, Screen::kModeMenu};
  EXPECT_EQ(screens, expected);
  EXPECT_EQ(cursorOnFirstOptionFrame, std::vector<int16_t>{0});
  EXPECT_EQ(input.PlayerDevice[1], 3);  // "JOY1"
  EXPECT_EQ(input.PlayerDevice[2], KeySet2);
}

}  // namespace
}  // namespace zepa::test
