// The input table's checksum covers every field that changes what the game reads.
#include <gtest/gtest.h>

#include <functional>

#include "input/input.h"
#include "support/table_coverage.h"
#include "support/test_support.h"

namespace zepa {
namespace {

// Input and JoystickDevice are classes with a host and strings in them, so their bytes cannot be
// flipped; their sizes stand guard instead. A field added to either must be fed to its checksum
// (Input::Feed, JoystickDevice::Feed) and a case added below; then the size here is changed.
static_assert(sizeof(JoystickDevice) == 192, "a new joystick field: feed it to the checksum");
static_assert(sizeof(Input) == 2176, "a new input field: feed it to the checksum");

TEST(InputChecksumTest, EveryFieldOfTheSmallTablesCounts) {
  auto sum = [](const auto& t) { return test::TableSum(t); };
  EXPECT_EQ(test::ExpectEveryByteCounts(AxisShape{}, sum), 16);
  EXPECT_EQ(test::ExpectEveryByteCounts(HostJoystickReading{}, sum),
            4 * kJoystickAxisSlots + 4 * kJoystickPovs + kJoystickButtons);
}

uint64_t Sum(const Input& input) {
  StateHash h;
  input.Feed(h);
  return h.Value();
}

struct Change {
  const char* field;
  std::function<void(Input&)> apply;
};

TEST(InputChecksumTest, EachFieldChangesTheChecksum) {
  const Change changes[] = {
      {"InputState", [](Input& in) { in.InputState[4][Button2] = -1; }},
      {"PlayerDevice", [](Input& in) { in.PlayerDevice[2] = 3; }},
      {"DeviceCount", [](Input& in) { ++in.DeviceCount; }},
      {"PreviousKeys", [](Input& in) { in.PreviousKeys[1][4] = 0x80; }},
      {"JoystickEvent", [](Input& in) { ++in.JoystickEvent; }},
      {"AxisPresent", [](Input& in) { in.AxisPresent[2] = 0; }},
      {"JoystickState.x", [](Input& in) { ++in.JoystickState.x; }},
      {"JoystickState.y", [](Input& in) { ++in.JoystickState.y; }},
      {"JoystickState.buttons", [](Input& in) { in.JoystickState.buttons[2] = 0x80; }},
      {"a joystick's entry", [](Input& in) { in.JoystickDevices[1].reset(); }},
      {"a joystick's dead zone", [](Input& in) { in.JoystickDevices[1]->Axis(0).deadZone += 1; }},
      {"a joystick's range", [](Input& in) { in.JoystickDevices[1]->Axis(1).max -= 1; }},
  };
  for (const Change& change : changes) {
    SCOPED_TRACE(change.field);
    test::HeadlessProgram hp;
    hp.host.Keys().AddJoystick();
    Input& input = hp.program->input;
    input.InitInput();
    input.SetUpJoystick(1);
    const uint64_t before = Sum(input);
    change.apply(input);
    EXPECT_NE(Sum(input), before);
  }
}

// What only a joystick's own steps change: acquisition and the last good read.
TEST(InputChecksumTest, AJoysticksAcquisitionAndLastReadCount) {
  test::HeadlessProgram hp;
  HeadlessInput& devices = hp.host.Keys();
  const int slot = devices.AddJoystick();
  Input& input = hp.program->input;
  input.InitInput();
  const uint64_t unset = Sum(input);
  input.SetUpJoystick(1);
  const uint64_t acquired = Sum(input);
  EXPECT_NE(acquired, unset);
  input.PollJoysticks();
  const uint64_t read = Sum(input);
  devices.SetButton(slot, 7, true);  // a button the game copies nowhere: only the last read holds it
  input.PollJoysticks();
  EXPECT_NE(Sum(input), read);
}

}  // namespace
}  // namespace zepa
