// Joysticks through the headless host: discovery and set-up, the notification routed through the
// message pump into each joystick's row, the shared axis flags, lost and unacquired joysticks,
// empty entries, joysticks beyond the third, polling, and the fatal copy.
#include <gtest/gtest.h>

#include <algorithm>

#include "input/input.h"
#include "support/test_support.h"

namespace zepa {
namespace {

using test::HeadlessProgram;

constexpr int16_t kRow1 = FirstJoystickDevice;  // joystick 1's row
constexpr int16_t kRow2 = FirstJoystickDevice + 1;

class JoystickTest : public ::testing::Test {
 protected:
  // Discovery and set-up as start-up runs them.
  void StartUp() {
    input.InitInput();
    for (int16_t i = 1; i <= input.DeviceCount; ++i) input.SetUpJoystick(i);
    Pump();  // the notification that acquiring signalled
  }
  void Pump() { hp.host.PumpMessages(); }
  int16_t At(int16_t row, int control) const { return input.InputState[row][control]; }

  HeadlessProgram hp;
  Input& input = hp.program->input;
  HeadlessInput& devices = hp.host.Keys();
};

TEST_F(JoystickTest, WithoutJoysticksNothingIsCountedCreatedOrRead) {
  StartUp();
  EXPECT_EQ(input.DeviceCount, 0);
  EXPECT_EQ(input.JoystickEvent, 0);
  EXPECT_EQ(devices.EventsCreated(), 0);
  input.PollJoysticks();
  Pump();
  for (int16_t row = kRow1; row < kDeviceRows; ++row)
    for (int c = 0; c < kControls; ++c) EXPECT_EQ(At(row, c), 0);
}

TEST_F(JoystickTest, DiscoveryCountsTheJoysticksAndMakesOneEventForAll) {
  devices.AddJoystick();
  devices.AddJoystick();
  input.InitInput();
  EXPECT_EQ(input.DeviceCount, 2);
  EXPECT_NE(input.JoystickEvent, 0);
  EXPECT_EQ(devices.EventsCreated(), 1);
  EXPECT_FALSE(input.JoystickDevices[1]);  // made by set-up, not by discovery
  input.SetUpJoystick(1);
  input.SetUpJoystick(2);
  for (int slot = 0; slot < 2; ++slot) EXPECT_EQ(devices.NotificationOf(slot), input.JoystickEvent);
}

TEST_F(JoystickTest, SetUpGivesEachAxisTheDeadZoneSaturationAndRangeAndAcquires) {
  devices.AddJoystick();
  StartUp();
  const JoystickDevice& device = *input.JoystickDevices[1];
  EXPECT_TRUE(device.Acquired());
  for (const int axis : {0, 1}) {
    SCOPED_TRACE(axis);
    EXPECT_EQ(device.Axis(axis).deadZone, 1000);
    EXPECT_EQ(device.Axis(axis).saturation, 9500);
    EXPECT_EQ(device.Axis(axis).min, -1);
    EXPECT_EQ(device.Axis(axis).max, 1);
  }
}

TEST_F(JoystickTest, AJoystickWithXAndYSetsFlagsOneAndTwoOnly) {
  devices.AddJoystick({.axisSlots = {0, 1, 2, 3, 4, 5, 6, 7}});
  StartUp();
  EXPECT_EQ(input.AxisPresent[1], -1);
  EXPECT_EQ(input.AxisPresent[2], -1);
  for (int flag = 3; flag <= 8; ++flag) EXPECT_EQ(input.AxisPresent[flag], 0) << flag;
}

struct PositionCase {
  int32_t raw;
  int16_t value;
};

TEST_F(JoystickTest, RawPositionsArriveAsMinusOneZeroOrPlusOne) {
  const int pad = devices.AddJoystick();
  StartUp();
  constexpr PositionCase kCases[] = {{0, 0},     {3000, 0},    {-3000, 0}, {16000, 0}, {-16000, 0},
                                     {18000, 1}, {-18000, -1}, {31200, 1}, {32767, 1}, {-32768, -1}};
  for (const PositionCase& c : kCases) {
    SCOPED_TRACE(testing::Message() << "raw " << c.raw);
    devices.SetAxis(pad, 0, c.raw);
    devices.SetAxis(pad, 1, -c.raw);
    Pump();
    EXPECT_EQ(At(kRow1, AxisX), c.value);
    EXPECT_EQ(At(kRow1, AxisY), -c.value);
  }
}

TEST_F(JoystickTest, StickUpWithButtonZeroHeld) {
  const int pad = devices.AddJoystick();
  StartUp();
  devices.SetAxis(pad, 1, -32768);
  devices.SetButton(pad, 0, true);
  Pump();
  EXPECT_EQ(At(kRow1, AxisY), -1);
  EXPECT_EQ(At(kRow1, AxisX), 0);
  EXPECT_EQ(At(kRow1, Button1), -1);
  EXPECT_EQ(At(kRow1, Button2), 0);
  EXPECT_EQ(At(kRow1, Button3), 0);
  devices.SetButton(pad, 0, false);
  devices.SetButton(pad, 1, true);
  devices.SetButton(pad, 2, true);
  devices.SetButton(pad, 3, true);  // a fourth button has no control
  Pump();
  EXPECT_EQ(At(kRow1, Button1), 0);
  EXPECT_EQ(At(kRow1, Button2), -1);
  EXPECT_EQ(At(kRow1, Button3), -1);
  for (const int unused : {2, 3, 7, 8, 9, 10}) EXPECT_EQ(At(kRow1, unused), 0) << unused;
}

TEST_F(JoystickTest, ANotificationFromOneJoystickRefreshesTheRowsOfAll) {
  const int first = devices.AddJoystick();
  const int second = devices.AddJoystick({.announcesChanges = false});
  StartUp();
  devices.SetButton(second, 0, true);  // unannounced
  EXPECT_EQ(At(kRow2, Button1), 0);
  devices.SetButton(first, 1, true);
  Pump();
  EXPECT_EQ(At(kRow1, Button2), -1);
  EXPECT_EQ(At(kRow2, Button1), -1);
}

TEST_F(JoystickTest, ThePollNoticesAChangeAJoystickDidNotAnnounce) {
  const int pad = devices.AddJoystick({.announcesChanges = false});
  StartUp();
  devices.SetAxis(pad, 0, 32767);
  Pump();
  EXPECT_EQ(At(kRow1, AxisX), 0);
  input.PollJoysticks();
  EXPECT_EQ(At(kRow1, AxisX), 0);  // the poll itself writes nothing
  Pump();
  EXPECT_EQ(At(kRow1, AxisX), 1);
}

TEST_F(JoystickTest, TheAxisFlagsOfTheLastJoystickSetUpDecideForAll) {
  const int first = devices.AddJoystick();
  const int second = devices.AddJoystick({.axisSlots = {0}});  // no Y axis
  StartUp();
  EXPECT_EQ(input.AxisPresent[1], -1);
  EXPECT_EQ(input.AxisPresent[2], 0);
  devices.SetAxis(first, 0, 32767);
  devices.SetAxis(first, 1, 32767);
  devices.SetAxis(second, 0, -32768);
  Pump();
  EXPECT_EQ(At(kRow1, AxisX), 1);
  EXPECT_EQ(At(kRow1, AxisY), 0);  // the first joystick's Y is never copied
  EXPECT_EQ(At(kRow2, AxisX), -1);
  EXPECT_EQ(At(kRow2, AxisY), 0);
}

TEST_F(JoystickTest, ALostJoystickIsAcquiredAgainAndKeepsItsRowMeanwhile) {
  const int pad = devices.AddJoystick();
  StartUp();
  devices.SetAxis(pad, 0, 32767);
  devices.SetButton(pad, 0, true);
  Pump();
  ASSERT_EQ(At(kRow1, AxisX), 1);

  devices.Unplug(pad);
  Pump();
  EXPECT_EQ(At(kRow1, AxisX), 1);
  EXPECT_EQ(At(kRow1, Button1), -1);
  EXPECT_FALSE(input.JoystickDevices[1]->Acquired());
  // Every later notification reads it again and tries to acquire it.
  const int reads = devices.JoystickReads(pad);
  devices.SignalJoystickEvent(input.JoystickEvent);
  Pump();
  EXPECT_EQ(devices.JoystickReads(pad), reads);  // not acquired: the read fails before the device
  EXPECT_FALSE(input.JoystickDevices[1]->Acquired());

  // The same pad plugged back in plays on in its old row.
  devices.SetAxis(pad, 0, 0);
  devices.SetButton(pad, 0, false);
  devices.Replug(pad);
  Pump();  // not acquired: acquired again, the row untouched
  EXPECT_TRUE(input.JoystickDevices[1]->Acquired());
  EXPECT_EQ(At(kRow1, AxisX), 1);
  Pump();  // acquiring signalled: read at once
  EXPECT_EQ(At(kRow1, AxisX), 0);
  EXPECT_EQ(At(kRow1, Button1), 0);
  devices.SetAxis(pad, 1, 32767);
  Pump();
  EXPECT_EQ(At(kRow1, AxisY), 1);
}

TEST_F(JoystickTest, AJoystickThatWasNotAcquiredIsAcquiredByTheNextNotification) {
  const int pad = devices.AddJoystick();
  devices.Refuse(pad, JoystickStep::kAcquire);
  StartUp();
  EXPECT_FALSE(input.JoystickDevices[1]->Acquired());
  devices.Refuse(pad, JoystickStep::kAcquire, DeviceStatus::kOk);
  devices.SetButton(pad, 2, true);
  Pump();
  EXPECT_TRUE(input.JoystickDevices[1]->Acquired());
  EXPECT_EQ(At(kRow1, Button3), 0);  // that notification only acquired it
  Pump();
  EXPECT_EQ(At(kRow1, Button3), -1);
}

TEST_F(JoystickTest, AnEmptyEntryIsSkippedAndTheNextJoystickStillRead) {
  const int first = devices.AddJoystick();
  const int second = devices.AddJoystick();
  StartUp();
  input.JoystickDevices[1].reset();
  devices.SetButton(first, 0, true);
  devices.SetButton(second, 0, true);
  Pump();
  EXPECT_EQ(At(kRow1, Button1), 0);
  EXPECT_EQ(At(kRow2, Button1), -1);
  input.PollJoysticks();  // polls only what is there
}

TEST_F(JoystickTest, AJoystickWhoseDeviceCannotBeMadeLeavesItsEntryEmpty) {
  const int first = devices.AddJoystick();
  const int second = devices.AddJoystick();
  devices.Refuse(first, JoystickStep::kOpen);
  StartUp();
  EXPECT_FALSE(input.JoystickDevices[1]);
  ASSERT_TRUE(input.JoystickDevices[2]);
  devices.SetButton(second, 1, true);
  Pump();
  EXPECT_EQ(At(kRow2, Button2), -1);
  input.PollJoysticks();
}

TEST_F(JoystickTest, JoysticksBeyondTheThirdAreSkipped) {
  int pads[5];
  for (int& pad : pads) pad = devices.AddJoystick();
  StartUp();
  EXPECT_EQ(input.DeviceCount, 5);
  for (int16_t i = 1; i <= 3; ++i) EXPECT_TRUE(input.JoystickDevices[i]) << i;
  EXPECT_FALSE(input.JoystickDevices[4]);
  EXPECT_FALSE(input.JoystickDevices[5]);
  EXPECT_EQ(devices.NotificationOf(pads[3]), 0);
  EXPECT_EQ(devices.NotificationOf(pads[4]), 0);
  for (const int pad : pads) devices.SetButton(pad, 0, true);
  devices.SignalJoystickEvent(input.JoystickEvent);
  Pump();  // reaches joysticks 4 and 5 too, and ends nothing
  EXPECT_TRUE(hp.host.MessageBoxes().empty());
  for (int16_t row = kRow1; row < kDeviceRows; ++row) EXPECT_EQ(At(row, Button1), -1) << row;
  input.PollJoysticks();
}

TEST_F(JoystickTest, AnotherFailedReadCopiesWhatTheLastGoodReadLeft) {
  const int first = devices.AddJoystick();
  const int second = devices.AddJoystick();
  StartUp();
  devices.Refuse(second, JoystickStep::kRead);
  devices.SetAxis(first, 0, 32767);
  devices.SetButton(first, 2, true);
  devices.SetAxis(second, 1, 32767);
  Pump();
  // Deliberate: joystick 2's row takes joystick 1's state.
  EXPECT_EQ(At(kRow2, AxisX), 1);
  EXPECT_EQ(At(kRow2, AxisY), 0);
  EXPECT_EQ(At(kRow2, Button3), -1);
}

TEST_F(JoystickTest, AJoystickThatRefusedTheRangeEndsTheProgramWithTheFailure) {
  const int pad = devices.AddJoystick();
  devices.Refuse(pad, JoystickStep::kRange);
  int status = 0;
  try {
    hp.form->Form_Load();
  } catch (const ProcessEnd& end) {
    status = end.status;
  }
  EXPECT_EQ(status, 1);
  ASSERT_EQ(hp.host.MessageBoxes().size(), 1u);
  EXPECT_EQ(hp.host.MessageBoxes()[0], "Zepa: Overflow : 6");
  const auto& calls = hp.host.Calls();
  EXPECT_EQ(calls.back(), "EndProcess 1");
  // No shut-down: the display is not given back by hand.
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "ReleaseDisplay"), 0);
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "CloseMainWindow"), 0);
}

TEST_F(JoystickTest, StartUpSetsUpTheJoysticksAndTheirNotificationsReachTheGame) {
  const int pad = devices.AddJoystick();
  int16_t seen = 0;
  hp.host.SetFrameHook([&](uint64_t frame) {
    if (frame == 1) devices.SetAxis(pad, 0, -32768);
    if (frame == 2) {
      seen = At(kRow1, AxisX);
      hp.host.QueueClick();
    }
  });
  try {
    hp.form->Form_Load();
  } catch (const ProcessEnd&) {
  }
  EXPECT_EQ(input.DeviceCount, 1);
  EXPECT_EQ(seen, -1);
}

}  // namespace
}  // namespace zepa
