// The option screen: device cycling, its cooldown, which devices control it, "OK" and "CANCEL",
// and the way in from the mode menu and back.
#include "game/frontend/option_screen.h"

#include <string>
#include <vector>

#include "front_end_fixture.h"
#include "game/frontend/menu_rules.h"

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
  // The cooldown counts passes: every seven frames whether one pass's device holds the button or
  // those of passes 1 and 3 both do.
  constexpr struct {
    const char* name;
    int16_t player1;
    bool joystick1;
  } kCases[] = {{"key set 1 on pass 1", KeySet1, false}, {"joystick 1 on pass 1, key set 1 on pass 3", 3, true}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    input.PlayerDevice[1] = c.player1;
    fe = FrontEndState{};
    fe.PendingDevice1 = KeySet1;
    fe.PendingDevice2 = KeySet2;
    Hold(DIK_SLASH);
    input.InputState[3][Button2] = c.joystick1 ? -1 : 0;
    std::vector<std::string> shown;
    for (int frame = 1; frame <= 22; ++frame) {
      ASSERT_FALSE(OptionScreenFrame(menus));
      shown.emplace_back(DeviceLabel(fe, fe.PendingDevice1));
    }
    std::vector<std::string> expected;
    for (int frame = 1; frame <= 22; ++frame) {
      expected.emplace_back(frame < 8 ? "JOY1" : frame < 15 ? "JOY2" : frame < 22 ? "KEY1" : "JOY1");
    }
    EXPECT_EQ(shown, expected);
    EXPECT_EQ(fe.PendingDevice2, KeySet2);
    EXPECT_EQ(input.PlayerDevice[1], c.player1);
  }
}

TEST_F(OptionScreenTest, TheDevicesAssignedWhenItOpenedKeepControlWhileOthersAreChosen) {
  fe.PendingDevice1 = 3;
  fe.PendingDevice2 = 4;
  input.InputState[3][AxisY] = 1;
  input.InputState[4][Button2] = -1;
  ASSERT_FALSE(OptionScreenFrame(menus));
  EXPECT_EQ(fe.MenuCursor, 0);
  EXPECT_EQ(fe.PendingDevice1, 3);

  Hold(DIK_V);  // key set 2, still player 2's device
  ASSERT_FALSE(OptionScreenFrame(menus));
  EXPECT_EQ(fe.MenuCursor, 1);
}

TEST_F(OptionScreenTest, EachDeviceNameStandsUnderItsLabelAndTremblesWithIt) {
  // "JOY1" at (140, 150) for player 1, "JOY2" at (140, 230) for player 2.
  constexpr int kCells[2][4] = {{9, 14, 24, 33}, {9, 14, 24, 34}};
  constexpr int kTops[2] = {150, 230};
  auto nameAtRest = [&](int player) {
    for (int i = 0; i < 4; ++i) {
      const int n = kCells[player][i];
      if (!BackBlockIsSheet(140 + 31 * i, kTops[player], 295 + (n % 16) * 21, (n / 16) * 21, 21, 21)) return false;
    }
    return true;
  };
  for (int16_t item = 0; item <= 3; ++item) {
    SCOPED_TRACE(item);
    fe.PendingDevice1 = 3;
    fe.PendingDevice2 = 4;
    fe.MenuCursor = item;
    const uint64_t before = p.random.Drawn();
    ASSERT_FALSE(OptionScreenFrame(menus));
    EXPECT_EQ(p.random.Drawn() - before, kOptionScreenDraws);
    EXPECT_EQ(nameAtRest(0), item != 0);
    EXPECT_EQ(nameAtRest(1), item != 1);
  }
}

TEST_F(OptionScreenTest, AFrameIsBuiltOverTheSameBackdropPanelsAndTitleAsTheModeMenu) {
  fe.PendingDevice1 = KeySet1;
  fe.PendingDevice2 = KeySet2;
  ASSERT_FALSE(OptionScreenFrame(menus));
  EXPECT_EQ(fe.ScrollPhase, 20);
  EXPECT_EQ(fe.TitleAngle[0], 6.0);
  EXPECT_EQ(Shown(639, 479), BackdropCellPixel(639, 479));
  EXPECT_EQ(Shown(145, 400), kPanelFill565);
  EXPECT_EQ(Shown(145, 30), kPanelFill565);
  // The first title letter lies over the backdrop sprite at (350, 140).
  EXPECT_TRUE(FromSheetRect(Shown(360, 150), 483, 21, 21, 21));
}

TEST_F(OptionScreenTest, TheCursorBoxSpansTheLabelRowOfItsItem) {
  for (int16_t item = 0; item <= 3; ++item) {
    SCOPED_TRACE(item);
    fe.PendingDevice1 = KeySet1;
    fe.PendingDevice2 = KeySet2;
    fe.MenuCursor = item;
    ASSERT_FALSE(OptionScreenFrame(menus));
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
    host.SetFrameHook([this](uint64_t frame) {
      CheckFrameLimit(frame);
      Step();
    });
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
    RunOptionScreen(menus);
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
  hp.host.SetFrameHook([&](uint64_t frame) {
    CheckFrameLimit(frame);
    const uint64_t drawn = p.random.Drawn() - lastDrawn;
    lastDrawn = p.random.Drawn();
    const Screen screen = drawn == kModeMenuDraws       ? Screen::kModeMenu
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
  EXPECT_THROW(p.RunFrontEnd(), ProcessEnd);
  const std::vector<Screen> expected = {Screen::kModeMenu, Screen::kTransition, Screen::kOption, Screen::kTransition,
                                        Screen::kModeMenu};
  EXPECT_EQ(screens, expected);
  EXPECT_EQ(cursorOnFirstOptionFrame, std::vector<int16_t>{0});
  EXPECT_EQ(input.PlayerDevice[1], 3);  // "JOY1"
  EXPECT_EQ(input.PlayerDevice[2], KeySet2);
}

}  // namespace
}  // namespace zepa::test
