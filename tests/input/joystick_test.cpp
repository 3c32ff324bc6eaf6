// Joysticks through the headless host: discovery and set-up, the notification routed through the
// message pump into each joystick's row, the shared axis flags, lost and unacquired joysticks,
// empty entries, joysticks beyond the third, polling, the fatal copy, and pads plugged in while
// the game runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "input/input.h"
#include "replay/replay_host.h"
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
  // +-1 from a third of the travel between the dead zone (10 %) and the saturation (95 %).
  constexpr PositionCase kCases[] = {{0, 0},       {3000, 0},  {-3000, 0},   {12560, 0}, {12561, 1}, {-12561, 0},
                                     {-12562, -1}, {16000, 1}, {-16000, -1}, {31200, 1}, {32767, 1}, {-32768, -1}};
  for (const PositionCase& c : kCases) {
    SCOPED_TRACE(testing::Message() << "raw " << c.raw);
    devices.SetAxis(pad, 0, c.raw);
    devices.SetAxis(pad, 1, c.raw);
    Pump();
    EXPECT_EQ(At(kRow1, AxisX), c.value);
    EXPECT_EQ(At(kRow1, AxisY), c.value);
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

// --- A joystick plugged in while the game runs ---

// Every host call the input code makes, in order: the device layer asks the host whether the
// joystick refuses each operation, so the log shows every set-up step by name.
class LoggingInput final : public HostInput, public JoystickRefusals {
 public:
  explicit LoggingInput(HostInput& inner) : inner_(inner) {}
  void GetKeyboardState(uint8_t state[256]) override { inner_.GetKeyboardState(state); }
  std::vector<HostJoystick> AttachedJoysticks() override {
    auto attached = inner_.AttachedJoysticks();
    log.push_back("AttachedJoysticks " + std::to_string(attached.size()));
    return attached;
  }
  bool ReadJoystick(int slot, HostJoystickReading& reading) override {
    log.push_back("ReadJoystick " + std::to_string(slot));
    return inner_.ReadJoystick(slot, reading);
  }
  bool JoystickConnected(int slot) override {
    log.push_back("JoystickConnected " + std::to_string(slot));
    return inner_.JoystickConnected(slot);
  }
  int32_t CreateJoystickEvent() override {
    log.push_back("CreateJoystickEvent");
    return inner_.CreateJoystickEvent();
  }
  void SetJoystickNotification(int slot, int32_t eventId) override {
    log.push_back("SetJoystickNotification " + std::to_string(slot) + " " + std::to_string(eventId));
    inner_.SetJoystickNotification(slot, eventId);
  }
  void SignalJoystickEvent(int32_t eventId) override {
    log.push_back("SignalJoystickEvent " + std::to_string(eventId));
    inner_.SignalJoystickEvent(eventId);
  }
  bool TakeJoystickSignal(int32_t& eventId) override { return inner_.TakeJoystickSignal(eventId); }
  DeviceStatus Refusal(int slot, JoystickStep step) override {
    static constexpr const char* kSteps[kJoystickSteps] = {"open",       "find axes", "notify",  "dead zone",
                                                           "saturation", "range",     "acquire", "read"};
    log.push_back("Refusal " + std::to_string(slot) + " " + kSteps[static_cast<size_t>(step)]);
    return RefusalOf(inner_, slot, step);
  }

  std::vector<std::string> log;

 private:
  HostInput& inner_;
};

// The headless host with its input seen through the log.
class LoggedHost final : public ForwardingHost {
 public:
  explicit LoggedHost(HeadlessHost& inner) : ForwardingHost(inner), input(inner.Keys()) {}
  HostInput& Input() override { return input; }
  LoggingInput input;
};

// The calls from the first joystick list on, with the slot numbers left out (a pad plugged in
// later has another slot than the same pad found at start-up).
std::vector<std::string> SetUpCalls(const std::vector<std::string>& log, size_t from) {
  std::vector<std::string> calls;
  for (size_t i = from; i < log.size(); ++i) {
    std::string call = log[i];
    for (char& c : call) c = std::isdigit(static_cast<unsigned char>(c)) ? '#' : c;
    calls.push_back(call);
  }
  return calls;
}

TEST(JoystickHotPlugTest, APadPluggedInIsSetUpWithTheStepsOfStartUpInTheirOrder) {
  const HeadlessJoystickSpec model{.axisSlots = {0, 1, 2}, .dpadMovesStick = true};
  std::vector<std::string> atStartUp;
  {
    HeadlessHost host;
    LoggedHost logged(host);
    Input input(logged);
    host.Keys().AddJoystick(model);
    input.InitInput();
    for (int16_t i = 1; i <= input.DeviceCount; ++i) input.SetUpJoystick(i);
    atStartUp = SetUpCalls(logged.input.log, 0);
  }
  ASSERT_GT(atStartUp.size(), 10u);  // the list, the event and every step of the set-up
  HeadlessHost host;
  LoggedHost logged(host);
  Input input(logged);
  input.InitInput();
  ASSERT_EQ(logged.input.log, std::vector<std::string>{"AttachedJoysticks 0"});
  host.Keys().AddJoystick(model);
  input.AttachJoystick();
  // The same calls, then: a new list, the event (there was none), and the set-up steps.
  EXPECT_EQ(SetUpCalls(logged.input.log, 1), atStartUp);
  EXPECT_EQ(input.DeviceCount, 1);
  EXPECT_EQ(input.AxisPresent[1], -1);
  EXPECT_EQ(input.AxisPresent[2], -1);
  ASSERT_TRUE(input.JoystickDevices[1]);
  EXPECT_TRUE(input.JoystickDevices[1]->Acquired());
}

TEST_F(JoystickTest, APadPluggedInReachesItsRowThroughTheWindowsHandlerAndOnlyNewPadsCount) {
  const int first = devices.AddJoystick();
  StartUp();
  hp.host.QueueJoystickAttached();  // nothing new: a stray word changes nothing
  Pump();
  EXPECT_EQ(input.DeviceCount, 1);
  const int late = devices.AddJoystick();
  hp.host.QueueJoystickAttached();
  Pump();
  ASSERT_EQ(input.DeviceCount, 2);
  devices.SetButton(late, 1, true);
  devices.SetAxis(late, 1, 32767);
  devices.SetButton(first, 0, true);
  Pump();
  EXPECT_EQ(At(kRow2, Button2), -1);
  EXPECT_EQ(At(kRow2, AxisY), 1);
  EXPECT_EQ(At(kRow1, Button1), -1);
  EXPECT_EQ(At(kRow1, Button2), 0);
}

}  // namespace
}  // namespace zepa
