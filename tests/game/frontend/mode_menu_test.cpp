// The mode menu: its state, the cursor timing, the device of each input pass, what its items start
// and the order in which a frame is built.
#include <ostream>
#include <vector>

#include "front_end_fixture.h"
#include "game/frontend/menu_rules.h"
#include "platform/host.h"

namespace zepa::test {
namespace {

using ModeMenuTest = FrontEndTest;

TEST_F(ModeMenuTest, RunFrontEndStartsFromFreshStateAndRunsUntilShutDown) {
  fe.MenuCursor = 2;
  fe.MoveCooldown = 9;
  fe.ChoiceCooldown = 9;
  fe.ScrollPhase = 500;
  fe.TitleAngle[0] = 100;
  fe.DeviceName[1] = "";
  FrontEndState seen;
  hp.host.SetFrameHook([&](uint64_t frame) {
    CheckFrameLimit(frame, 5);
    if (frame == 1) {
      seen = fe;
      hp.host.QueueClick();
    }
  });
  EXPECT_THROW(p.RunFrontEnd(), ProcessEnd);
  EXPECT_EQ(Frames(), 1u);
  EXPECT_EQ(seen.MenuCursor, 0);
  EXPECT_EQ(seen.MoveCooldown, 0);
  EXPECT_EQ(seen.ChoiceCooldown, 0);
  EXPECT_EQ(seen.ScrollPhase, 20);
  constexpr double kFirstAngles[] = {6, 51, 96, 141, 0};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(seen.TitleAngle[i], kFirstAngles[i]) << i;
  EXPECT_EQ(seen.TitleLift[4], 0.0);
  constexpr std::string_view kNames[] = {"", "KEY1", "KEY2", "JOY1", "JOY2", ""};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(seen.DeviceName[i], kNames[i]) << i;
}

TEST_F(ModeMenuTest, AHeldDirectionMovesTheCursorAtOnceThenEverySevenFrames) {
  std::vector<int> cursor;
  Hold(DIK_DOWN);
  for (int frame = 1; frame <= 20; ++frame) {
    ModeMenuFrame(menus, noMatch);
    cursor.push_back(fe.MenuCursor);
  }
  Release(DIK_DOWN);
  Hold(DIK_UP);
  for (int frame = 21; frame <= 40; ++frame) {
    ModeMenuFrame(menus, noMatch);
    cursor.push_back(fe.MenuCursor);
  }
  std::vector<int> expected;
  for (int frame = 1; frame <= 40; ++frame) {
    if (frame <= 20) {
      expected.push_back(frame < 8 ? 1 : 2);  // "BATTLE" at once, "OPTION" 7 frames later, then it stays
    } else {
      expected.push_back(frame < 28 ? 1 : 0);
    }
  }
  EXPECT_EQ(cursor, expected);
}

TEST_F(ModeMenuTest, TheCooldownIsSharedByThePassesWhicheverMovesTheCursor) {
  // The cooldown counts passes, so the second move comes in frame 8 whether one pass's device or
  // all three hold the direction, and whichever pass that device has.
  constexpr struct {
    const char* name;
    int16_t player1, player2;
    bool keySet1, keySet2, joystick1;
  } kCases[] = {
      {"key set 1 on pass 1", KeySet1, KeySet2, true, false, false},
      {"key set 2 on pass 2", KeySet1, KeySet2, false, true, false},
      {"key set 1 on pass 3", 3, KeySet2, true, false, false},
      {"all three passes", 3, KeySet2, true, true, true},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    fe = FrontEndState{};
    input.PlayerDevice[1] = c.player1;
    input.PlayerDevice[2] = c.player2;
    Hold(DIK_DOWN, c.keySet1);
    Hold(DIK_V, c.keySet2);
    input.InputState[3][AxisY] = c.joystick1 ? 1 : 0;
    std::vector<int> cursor;
    for (int frame = 1; frame <= 10; ++frame) {
      ModeMenuFrame(menus, noMatch);
      cursor.push_back(fe.MenuCursor);
    }
    EXPECT_EQ(cursor, (std::vector<int>{1, 1, 1, 1, 1, 1, 1, 2, 2, 2}));
    hp.host.Keys().ReleaseAllKeys();
    input.InputState[3][AxisY] = 0;
    for (int frame = 1; frame <= 10; ++frame) ModeMenuFrame(menus, noMatch);
  }
}

// Which devices the three passes of a frame read, seen through what a held control does.
struct PassCase {
  const char* name;
  int16_t player1;
  int16_t player2;
  int16_t held;      // the device whose Button2 or down direction is held
  int choices;       // matches started in one frame with the cursor on "BATTLE"
  bool rowZeroRead;  // the computer's row is cleared because a pass reads it
};

void PrintTo(const PassCase& c, std::ostream* os) { *os << c.name; }

constexpr PassCase kPassCases[] = {
    {"KEY1 and KEY2, key set 1", KeySet1, KeySet2, KeySet1, 1, true},
    {"KEY1 and KEY2, key set 2", KeySet1, KeySet2, KeySet2, 1, true},
    {"KEY2 and KEY1, key set 1 is read once", KeySet2, KeySet1, KeySet1, 1, true},
    {"JOY2 and KEY1, key set 1 is read once", 4, KeySet1, KeySet1, 1, true},
    {"JOY1 and KEY2, key set 1 by the third pass", 3, KeySet2, KeySet1, 1, false},
    {"JOY1 and KEY2, joystick 1", 3, KeySet2, 3, 1, false},
    {"JOY1 and JOY2, key set 1 by the third pass", 3, 4, KeySet1, 1, false},
    {"JOY1 and JOY2, key set 2 belongs to nobody", 3, 4, KeySet2, 0, false},
    {"JOY1 and JOY2, joystick 2", 3, 4, 4, 1, false},
    {"KEY1 and KEY2, the computer's leftovers", KeySet1, KeySet2, ComputerDevice, 0, true},
    {"JOY1 and KEY1, the computer's leftovers", 3, KeySet1, ComputerDevice, 0, true},
    {"JOY1 and JOY2, the computer's row is not read", 3, 4, ComputerDevice, 0, false},
};

class PassDeviceTest : public FrontEndTest, public ::testing::WithParamInterface<PassCase> {
 protected:
  // Holds or releases the held device's Button2 or down direction the way its source would.
  void Set(int control, bool down) {
    const int16_t d = GetParam().held;
    if (d == KeySet1 || d == KeySet2) {
      const bool button = control == Button2;
      Hold(d == KeySet1 ? (button ? DIK_SLASH : DIK_DOWN) : (button ? DIK_X : DIK_V), down);
    } else {
      // The computer opponent writes 1 for a held button; a joystick -1.
      const int16_t held = d == ComputerDevice ? 1 : (control == Button2 ? -1 : 1);
      input.InputState[d][control] = down ? held : 0;
    }
  }
};

TEST_P(PassDeviceTest, HeldControlsActOncePerReadingPass) {
  const PassCase& c = GetParam();
  input.PlayerDevice[1] = c.player1;
  input.PlayerDevice[2] = c.player2;

  int matches = 0;
  fe.MenuCursor = 1;
  Set(Button2, true);
  ModeMenuFrame(menus, [&] { ++matches; });
  EXPECT_EQ(matches, c.choices);
  Set(Button2, false);

  fe = FrontEndState{};
  Set(AxisY, true);
  ModeMenuFrame(menus, noMatch);
  EXPECT_EQ(fe.MenuCursor, c.choices > 0 ? 1 : 0);
  const bool cleared = input.InputState[ComputerDevice][AxisY] == 0;
  EXPECT_EQ(cleared, c.rowZeroRead || c.held != ComputerDevice);
}

INSTANTIATE_TEST_SUITE_P(Assignments, PassDeviceTest, ::testing::ValuesIn(kPassCases));

TEST(PassDeviceRuleTest, KeySet1AlwaysHasAPass) {
  HeadlessHost host;
  Input input(host);
  for (int16_t one = 1; one <= 4; ++one) {
    for (int16_t two = 1; two <= 4; ++two) {
      if (one == two) continue;
      SCOPED_TRACE(testing::Message() << one << " and " << two);
      input.PlayerDevice[1] = one;
      input.PlayerDevice[2] = two;
      int readsOfKeySet1 = 0;
      for (int pass = 1; pass <= 3; ++pass) readsOfKeySet1 += PassDevice(input, pass) == KeySet1 ? 1 : 0;
      EXPECT_EQ(readsOfKeySet1, 1);
      EXPECT_EQ(PassDevice(input, 1), one);
      EXPECT_EQ(PassDevice(input, 2), two);
    }
  }
}

TEST_F(ModeMenuTest, SinglePlaysAfterTheCurtainWithTheComputerAsPlayerTwo) {
  constexpr int16_t kPlayerTwoDevices[] = {KeySet2, 3, 4};
  for (const int16_t before : kPlayerTwoDevices) {
    SCOPED_TRACE(before);
    input.PlayerDevice[2] = before;
    fe.MenuCursor = 0;
    Hold(DIK_SLASH);
    input.ReadKeyboard();
    const uint64_t framesBefore = Frames();
    int16_t duringMatch = -1;
    uint64_t curtainFrames = 0;
    ModeMenuPass(menus, KeySet1, [&] {
      duringMatch = p.input.PlayerDevice[2];
      curtainFrames = Frames() - framesBefore;
      // Whatever the match does, player 2 gets the device back.
      p.input.PlayerDevice[2] = 4;
      p.input.InputState[ComputerDevice][AxisY] = 1;
    });
    EXPECT_EQ(curtainFrames, 16u);
    EXPECT_EQ(duringMatch, ComputerDevice);
    EXPECT_EQ(input.PlayerDevice[2], before);
    EXPECT_EQ(input.PlayerDevice[1], KeySet1);
    EXPECT_EQ(fe.MenuCursor, 0);
  }
}

TEST_F(ModeMenuTest, BattlePlaysAtOnceWithBothPlayersOnTheirDevices) {
  fe.MenuCursor = 1;
  input.PlayerDevice[2] = 3;
  Hold(DIK_SLASH);
  input.ReadKeyboard();
  int matches = 0;
  ModeMenuPass(menus, KeySet1, [&] {
    ++matches;
    EXPECT_EQ(Frames(), 0u);
    EXPECT_EQ(p.input.PlayerDevice[1], KeySet1);
    EXPECT_EQ(p.input.PlayerDevice[2], 3);
  });
  EXPECT_EQ(matches, 1);
  EXPECT_EQ(fe.MenuCursor, 1);
}

TEST_F(ModeMenuTest, AButtonHeldWhenAMatchEndsStartsTheModeAgainFromALaterPassOfTheSameFrame) {
  // Player 1 on key set 2 starts the match from pass 1; player 2 on key set 1 is holding slash
  // when it ends, so pass 2 starts the next match before the frame is over.
  input.PlayerDevice[1] = KeySet2;
  input.PlayerDevice[2] = KeySet1;
  fe.MenuCursor = 1;
  Hold(DIK_X);
  int matches = 0;
  const MatchRunner match = [&] {
    ++matches;
    Release(DIK_X);
    Hold(DIK_SLASH, matches == 1);
    p.input.ReadKeyboard();
  };
  ModeMenuFrame(menus, match);
  EXPECT_EQ(matches, 2);
  ModeMenuFrame(menus, match);
  EXPECT_EQ(matches, 2);
}

TEST_F(ModeMenuTest, OneFrameDrawsBackdropPanelsWordsAndTitleInThatOrder) {
  ModeMenuFrame(menus, noMatch);
  EXPECT_EQ(p.random.Drawn(), kModeMenuDraws);
  // The backdrop covers the background (the test sheet has no transparent pixel).
  EXPECT_EQ(Shown(639, 479), BackdropCellPixel(639, 479));
  // The column panel lies over the backdrop sprite at (100, 380).
  EXPECT_EQ(Shown(145, 400), kPanelFill565);
  // The first title letter lies over the backdrop sprite at (350, 140).
  EXPECT_TRUE(FromSheetRect(Shown(360, 150), 483, 21, 21, 21));
  // "BATTLE" stands still: its "B" is the whole glyph cell at its place.
  EXPECT_TRUE(BackBlockIsSheet(40, 160, 295 + 21, 0, 21, 21));
  // The cursor box on "SINGLE": its edge shows left of the word, the shaking "S" lies over its hatch.
  EXPECT_EQ(Shown(20, 110), kCursorOutline565);
  EXPECT_EQ(Shown(20, 149), kCursorOutline565);
  // Wherever the "S" lies within its shake, it covers x 40..58 and y 120..138, hatch lines too.
  for (int y = 120; y < 139; ++y) {
    for (int x = 40; x < 59; ++x) ASSERT_TRUE(FromSheetRect(Shown(x, y), 295 + 2 * 21, 21, 21, 21)) << x << ", " << y;
  }
}

TEST_F(ModeMenuTest, TheCursorBoxFollowsTheCursor) {
  for (int16_t item = 0; item <= 2; ++item) {
    SCOPED_TRACE(item);
    fe.MenuCursor = item;
    ModeMenuFrame(menus, noMatch);
    const int top = 110 + 40 * item;
    for (int y = 105; y < 235; ++y) {
      const bool edge = y == top || y == top + 39;
      EXPECT_EQ(Shown(20, y) == kCursorOutline565, edge) << "y " << y;
    }
  }
}

// A backdrop cell that is wholly transparent, so the frame shows what lay in the back buffer.
class ModeMenuOverActionTest : public FrontEndTest {
 protected:
  ModeMenuOverActionTest() : FrontEndTest(false) {
    auto sheet = [](int x, int y) -> uint32_t {
      return (x >= 32 && x < 48 && y >= 208 && y < 224) ? 0 : SheetColour(x, y);
    };
    WriteFile(hp.Folder() / "chr.bmp", MakeBmp24(640, 256, sheet));
    WriteFile(hp.Folder() / "back.bmp", MakeBmp24(640, 480, BackColour));
    hp.LoadSheets();
  }
};

TEST_F(ModeMenuOverActionTest, AFrameWhoseActionRanIsDrawnOverTheActionsLastPicture) {
  constexpr uint16_t kMatchPicture = 0x1234;
  ModeMenuFrame(menus, noMatch);
  EXPECT_EQ(Shown(639, 479), BackPixel(639, 479));

  fe.MenuCursor = 1;
  Hold(DIK_SLASH);
  int matches = 0;
  ModeMenuFrame(menus, [&] {
    ++matches;
    DrawSurface& back = p.graphics.BackBuffer();
    std::fill(back.Pixels(), back.Pixels() + kScreenWidth * kScreenHeight, kMatchPicture);
  });
  EXPECT_EQ(matches, 1);
  EXPECT_EQ(Shown(639, 479), kMatchPicture);
  EXPECT_EQ(Shown(145, 400), kPanelFill565);
}

}  // namespace
}  // namespace zepa::test
