// The keyboard as two key sets: which key drives which control of which row, writes only on
// change, opposite keys together, fast taps, and the quit chord.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "input/input.h"
#include "input/keyboard_codes.h"
#include "support/test_support.h"

namespace zepa {
namespace {

using test::HeadlessProgram;

// Presses and releases keys on a headless host's keyboard, lets ReadKeyboard turn them into
// InputState entries, and checks which entries moved and to what. The expected mapping sits in one
// table, which the first two tests walk from both sides: each listed key, then all 256 codes.
// Input remembers the keys of the last read, so the order of Hold, Release and read is what most
// cases turn on. Quitting surfaces as a ProcessEnd exception, which the tests catch to look at the
// state left behind.
struct KeyCase {
  const char* name;
  uint8_t key;
  int16_t row;
  int control;
  int16_t value;
};

// Buttons hold 0x80 while down, axes hold 1 for right and down and -1 for left and up. Two keys
// share each axis entry, so only the value tells them apart.
constexpr KeyCase kKeyCases[] = {
    {"Z", DIK_Z, KeySet2, Button1, 0x80},
    {"X", DIK_X, KeySet2, Button2, 0x80},
    {"G", DIK_G, KeySet2, AxisX, 1},
    {"D", DIK_D, KeySet2, AxisX, -1},
    {"V", DIK_V, KeySet2, AxisY, 1},
    {"R", DIK_R, KeySet2, AxisY, -1},
    {"full stop", DIK_PERIOD, KeySet1, Button1, 0x80},
    {"slash", DIK_SLASH, KeySet1, Button2, 0x80},
    {"right arrow", DIK_RIGHT, KeySet1, AxisX, 1},
    {"left arrow", DIK_LEFT, KeySet1, AxisX, -1},
    {"down arrow", DIK_DOWN, KeySet1, AxisY, 1},
    {"up arrow", DIK_UP, KeySet1, AxisY, -1},
};

using Table = std::array<std::array<int16_t, kControls>, kDeviceRows>;

class KeyboardTest : public ::testing::Test {
 protected:
  KeyboardTest() { input.InitInput(); }

  // Only the host's keyboard changes here; InputState stays as it was until the next ReadKeyboard.
  void Hold(uint8_t key, bool down = true) { hp.host.Keys().SetKey(key, down); }
  void Release(uint8_t key) { Hold(key, false); }
  Table State() const {
    Table t{};
    for (int r = 0; r < kDeviceRows; ++r)
      for (int c = 0; c < kControls; ++c) t[r][c] = input.InputState[r][c];
    return t;
  }
  // Reads the keyboard and returns the entries that changed, as (row, control) pairs.
  std::vector<std::pair<int, int>> ReadChanges() {
    // The comparison sees values, not writes: an entry rewritten with the value it already had is
    // not reported. A test that must catch such a write first plants a value no key produces.
    const Table before = State();
    input.ReadKeyboard();
    const Table after = State();
    std::vector<std::pair<int, int>> changed;
    for (int r = 0; r < kDeviceRows; ++r)
      for (int c = 0; c < kControls; ++c)
        if (before[r][c] != after[r][c]) changed.emplace_back(r, c);
    return changed;
  }
  // Runs the keyboard read and tells whether it ended the program.
  bool ReadEndsProgram() {
    // The exception lets a test carry on after the program has ended. Any end reached through here
    // must carry status 0.
    try {
      input.ReadKeyboard();
    } catch (const ProcessEnd& end) {
      EXPECT_EQ(end.status, 0);
      return true;
    }
    return false;
  }

  // Must be declared before input, which is bound to a member of the program that hp owns; members
  // are initialised in declaration order.
  HeadlessProgram hp;
  Input& input = hp.program->input;
};

TEST_F(KeyboardTest, EachKeyDrivesOneControlOfOneKeySet) {
  for (const KeyCase& c : kKeyCases) {
    SCOPED_TRACE(c.name);
    Hold(c.key);
    const auto pressed = ReadChanges();
    ASSERT_EQ(pressed.size(), 1u);
    EXPECT_EQ(pressed[0], std::make_pair(static_cast<int>(c.row), c.control));
    EXPECT_EQ(input.InputState[c.row][c.control], c.value);
    Release(c.key);
    // The release must touch the same single entry as the press: for Z, Button1 of KeySet2 goes 0,
    // 0x80, 0.
    EXPECT_EQ(ReadChanges(), pressed);
    EXPECT_EQ(input.InputState[c.row][c.control], 0);
  }
}

TEST_F(KeyboardTest, NoOtherKeyWritesAnythingAndNoKeyWritesTheComputerOrJoystickRows) {
  // An int, because a uint8_t would wrap from 255 to 0 and the loop would not end.
  for (int key = 0; key < 256; ++key) {
    SCOPED_TRACE(testing::Message() << "key 0x" << std::hex << key);
    const KeyCase* mapped = nullptr;
    for (const KeyCase& c : kKeyCases)
      if (c.key == key) mapped = &c;
    Hold(static_cast<uint8_t>(key));
    // A key outside the table leaves mapped null, so its first change stops the test. A listed key
    // that changed nothing would pass here; the test above covers that.
    for (const auto& [row, control] : ReadChanges()) {
      ASSERT_NE(mapped, nullptr) << "row " << row << " control " << control;
      EXPECT_EQ(row, mapped->row);  // key set 1 never writes row 2, nor key set 2 row 1
      EXPECT_EQ(control, mapped->control);
    }
    // Releasing and reading before the next code starts each key from an all-zero table, and keeps
    // left Alt and F4 from being down together, which would end the program.
    Release(static_cast<uint8_t>(key));
    input.ReadKeyboard();
    EXPECT_EQ(State(), Table{});
  }
}

TEST_F(KeyboardTest, AHeldKeyIsWrittenOnlyWhenItChanges) {
  Hold(DIK_Z);
  Hold(DIK_G);
  input.ReadKeyboard();
  // Marks that a write would overwrite.
  input.InputState[KeySet2][Button1] = 7;
  input.InputState[KeySet2][AxisX] = 7;
  for (int frame = 0; frame < 5; ++frame) EXPECT_TRUE(ReadChanges().empty());
  EXPECT_EQ(input.InputState[KeySet2][Button1], 7);
  EXPECT_EQ(input.InputState[KeySet2][AxisX], 7);
  Release(DIK_Z);
  input.ReadKeyboard();
  // Z's release clears its own entry, while the 7 on AxisX stays because G has not changed:
  // changes are tracked per control, not per row.
  EXPECT_EQ(input.InputState[KeySet2][Button1], 0);
  EXPECT_EQ(input.InputState[KeySet2][AxisX], 7);
}

TEST_F(KeyboardTest, TheFirstReadWritesOnlyKeysAlreadyDown) {
  // The 5 survives because neither up nor down is pressed, and before the first read the keys
  // count as up, so there is no change to write.
  input.InputState[KeySet1][AxisY] = 5;
  Hold(DIK_SLASH);
  input.ReadKeyboard();
  EXPECT_EQ(input.InputState[KeySet1][Button2], 0x80);
  EXPECT_EQ(input.InputState[KeySet1][AxisY], 5);
}

TEST_F(KeyboardTest, OppositeKeysTogetherGiveZero) {
  Hold(DIK_D);
  Hold(DIK_G);
  input.ReadKeyboard();
  EXPECT_EQ(input.InputState[KeySet2][AxisX], 0);
  // Letting one key go works the axis out again from the one still held: -1 + 1 gives 0 with both
  // down, then G alone gives 1.
  Release(DIK_D);
  input.ReadKeyboard();
  EXPECT_EQ(input.InputState[KeySet2][AxisX], 1);

  Hold(DIK_UP);
  Hold(DIK_DOWN);
  input.ReadKeyboard();
  EXPECT_EQ(input.InputState[KeySet1][AxisY], 0);
  Release(DIK_DOWN);
  input.ReadKeyboard();
  EXPECT_EQ(input.InputState[KeySet1][AxisY], -1);
}

TEST_F(KeyboardTest, PreviousKeysHoldTheBytesInUpRightDownLeftOrder) {
  Hold(DIK_R);
  Hold(DIK_D);
  Hold(DIK_X);
  Hold(DIK_RIGHT);
  Hold(DIK_PERIOD);
  input.ReadKeyboard();
  // These are raw key bytes, not axis values: D is kept as 0x80 in the left slot although it
  // drives AxisX to -1.
  const int16_t set2[6] = {0x80, 0, 0, 0x80, 0, 0x80};  // up R, right G, down V, left D, Z, X
  const int16_t set1[6] = {0, 0x80, 0, 0, 0x80, 0};
  for (int c = 0; c < 6; ++c) {
    EXPECT_EQ(input.PreviousKeys[KeySet2][c], set2[c]) << c;
    EXPECT_EQ(input.PreviousKeys[KeySet1][c], set1[c]) << c;
  }
}

TEST_F(KeyboardTest, AKeyTappedBetweenTwoReadsIsSeenOnce) {
  Hold(DIK_SLASH);
  // The key is already up when the read comes, yet the press must show for one read before the
  // release does.
  Release(DIK_SLASH);
  input.ReadKeyboard();
  EXPECT_EQ(input.InputState[KeySet1][Button2], 0x80);
  input.ReadKeyboard();
  EXPECT_EQ(input.InputState[KeySet1][Button2], 0);
}

TEST_F(KeyboardTest, LeftAltWithF4EndsTheProgramAfterTheRowsAreUpToDate) {
  Hold(DIK_LEFT);
  Hold(DIK_LMENU);
  Hold(DIK_F4);
  EXPECT_TRUE(ReadEndsProgram());
  // Left arrow is held only for this check: -1 shows that the read wrote the rows before it acted
  // on the chord.
  EXPECT_EQ(input.InputState[KeySet1][AxisX], -1);
  const auto& calls = hp.host.Calls();
  // Guards the index below, since size() - 2 would wrap round on a shorter list.
  ASSERT_GE(calls.size(), 2u);
  EXPECT_EQ(calls[calls.size() - 2], "CloseMainWindow");
  EXPECT_EQ(calls.back(), "EndProcess 0");
}

TEST_F(KeyboardTest, RightAltWithF4OrF4AloneDoNotQuit) {
  Hold(DIK_RMENU);
  Hold(DIK_F4);
  EXPECT_FALSE(ReadEndsProgram());
  Release(DIK_RMENU);
  EXPECT_FALSE(ReadEndsProgram());
  Release(DIK_F4);
  Hold(DIK_LMENU);
  EXPECT_FALSE(ReadEndsProgram());
  Hold(DIK_F4);
  EXPECT_TRUE(ReadEndsProgram());
}

TEST_F(KeyboardTest, AChordWhoseAltIsLetGoJustAfterF4WentDownStillQuits) {
  Hold(DIK_LMENU);
  EXPECT_FALSE(ReadEndsProgram());
  Hold(DIK_F4);
  // Alt's release is held over for one read, so the second read still finds Alt down together with
  // the new F4.
  Release(DIK_LMENU);  // before the next read
  EXPECT_TRUE(ReadEndsProgram());
}

TEST_F(KeyboardTest, OnlyAModifiersReleaseIsHeldOverToTheNextRead) {
  Hold(DIK_F4);
  EXPECT_FALSE(ReadEndsProgram());
  Release(DIK_F4);
  Hold(DIK_LMENU);
  EXPECT_FALSE(ReadEndsProgram());  // F4 was seen down and is up: no chord
  Hold(DIK_LEFT);
  input.ReadKeyboard();
  // The arrow was seen down by the read before, so its release shows at once; an ordinary key's
  // release is not put off.
  Release(DIK_LEFT);
  input.ReadKeyboard();
  EXPECT_EQ(input.InputState[KeySet1][AxisX], 0);
}

TEST_F(KeyboardTest, TheQuitChordEndsARunningGameWithinAFrame) {
  HeadlessProgram game;
  game.host.SetFrameHook([&](uint64_t frame) {
    if (frame == 3) {
      game.host.Keys().SetKey(DIK_LMENU, true);
      game.host.Keys().SetKey(DIK_F4, true);
    }
  });
  // Stays -1 if Form_Load returns without ending the process, so a plain return fails the check.
  int status = -1;
  try {
    game.form->Form_Load();
  } catch (const ProcessEnd& end) {
    status = end.status;
  }
  EXPECT_EQ(status, 0);
  // The keys go down at frame 3 and the count is still 3 at the end, so no fourth frame was
  // presented.
  EXPECT_EQ(game.host.PresentedFrames(), 3u);
  EXPECT_FALSE(game.host.DisplayOpen());  // shut-down gave the display back
}

}  // namespace
}  // namespace zepa
