// One joystick over the headless host's scripted joysticks: the axis arithmetic, acquisition and
// the failures the input code relies on, buttons, game pads whose d-pad steers, polling and the
// notification event.
#include "input/joystick.h"

#include <gtest/gtest.h>

#include "headless/headless_input.h"

namespace zepa {
namespace {

struct ScaleCase {
  int32_t raw;
  int32_t expected;
};

// Uses EXPECT rather than ASSERT, so one wrong value does not hide the rest; the trace names the
// raw position because several cases share the same expected result.
void ExpectScaled(const AxisShape& shape, std::initializer_list<ScaleCase> cases) {
  for (const ScaleCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "raw " << c.raw);
    EXPECT_EQ(ScaleAxis(c.raw, shape), c.expected);
  }
}

// The limit is checked one raw step apart on both sides, since each side has its own divisor.
// 12561 / 32767 is 38.334 % of the travel, and (3833.4 - 1000) / 8500 = 0.33334 passes a third;
// 12561 / 32768 is 38.331 %, giving 0.33333, which falls just short, so the negative side needs
// 12562.
TEST(ScaleAxisTest, TheGameSettingsGiveMinusOneZeroOrPlusOneFromAThirdOfTheLiveTravel) {
  // Dead zone 10 %, saturation 95 %, range -1..+1: 0 up to 10 % of the travel, then a third of the
  // live travel (10 % to 95 %) for each value, so +-1 from 38.3 % on, full from 95 %.
  ExpectScaled({1000, 9500, -1, 1}, {
                                        {0, 0},
                                        {3276, 0},  // 9.998 %
                                        {3277, 0},  // just past the dead zone: the middle third
                                        {-3277, 0},
                                        {12560, 0},   // 38.331 %: 0.33331 of the live travel
                                        {12561, 1},   // 38.334 %: 0.33334
                                        {-12561, 0},  // the travel below the centre is one step longer
                                        {-12562, -1},
                                        {16384, 1},  // 50 %
                                        {-16384, -1},
                                        {31129, 1},  // 95 %
                                        {32767, 1},
                                        {-32768, -1},
                                    });
}

// The 29490 case tells equal bands from plain rounding. Rounding 0.9412 x 1000 would give 941;
// cutting -1000..1000 into 2001 equal bands gives (1 + 0.9412) / 2 x 2001 = 1942.1, so band 1942,
// and less 1000 that is 942.
TEST(ScaleAxisTest, BetweenDeadZoneAndSaturationTheTravelIsScaledOntoTheRange) {
  ExpectScaled({1000, 9500, -1000, 1000}, {
                                              {3276, 0},
                                              {3277, 0},     // 0.00001 of the way rounds to 0
                                              {16384, 471},  // (5000.15 - 1000) / 8500 = 0.4706
                                              {-16384, -471},
                                              {29490, 942},  // 89.999 %: 0.9412, in the band of 942
                                              {31129, 1000},
                                              {-32768, -1000},
                                          });
}

// A default shape has a centre of (0 + 65535) / 2 = 32767.5, which goes to the even 32768. The two
// small ranges pin the rule from both directions: 0.5 goes down to 0 and 2.5 down to 2, where
// rounding halves up would give 1 and 3.
TEST(ScaleAxisTest, ANewAxisReportsTheWholeSixteenBitRangeAndRoundsHalvesToEven) {
  ExpectScaled({}, {{0, 32768}, {32767, 65535}, {-32768, 0}, {16384, 49152}});
  ExpectScaled({0, 10000, 0, 1}, {{0, 0}});  // centre 0.5
  ExpectScaled({0, 10000, 2, 3}, {{0, 2}});  // centre 2.5
}

// Travel is a magnitude in hundredths of a percent. The negative side is one step longer, so a
// shared divisor would leave one end short of 10000 or push the other past it.
TEST(ScaleAxisTest, TravelCountsBothEndsAsFull) {
  EXPECT_EQ(AxisTravel(0), 0.0);
  EXPECT_EQ(AxisTravel(32767), 10000.0);
  EXPECT_EQ(AxisTravel(-32768), 10000.0);
}

// Each test gets a fresh host. Device() indexes the list of attached joysticks, so its argument
// equals the host's slot only while every lower slot is still plugged in.
class JoystickDeviceTest : public ::testing::Test {
 protected:
  // The device of the joystick in `slot`, as the host lists it.
  JoystickDevice Device(int slot = 0) { return JoystickDevice(host.AttachedJoysticks().at(static_cast<size_t>(slot))); }
  // The game's shape on X and Y.
  static void ShapeForTheGame(JoystickDevice& device) {
    for (const int axis : {0, 1}) device.Axis(axis) = {1000, 9500, -1, 1};
  }
  // For reads that must succeed, so the device has to be acquired first. A failure is recorded but
  // the test goes on with the record as it stands, because ASSERT cannot be used in a function
  // that returns a value.
  JoystickRecord Read(JoystickDevice& device) {
    JoystickRecord state;
    EXPECT_EQ(device.Read(host, state), DeviceStatus::kOk);
    return state;
  }

  HeadlessInput host;
};

TEST_F(JoystickDeviceTest, TheHostListsTheAttachedJoysticksInOrder) {
  EXPECT_TRUE(host.AttachedJoysticks().empty());
  host.AddJoystick({.productName = "First"});
  // The axis slots are given out of order on purpose: the list must hand them back ascending, as
  // 0, 5.
  host.AddJoystick({.productName = "Second", .axisSlots = {5, 0}});
  const int third = host.AddJoystick({.productName = "Third"});
  host.Unplug(third);
  const std::vector<HostJoystick> list = host.AttachedJoysticks();
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].productName, "First");
  EXPECT_EQ(list[1].productName, "Second");
  EXPECT_EQ(list[1].slot, 1);
  EXPECT_EQ(list[1].axisSlots, (std::vector<int>{0, 5}));
}

TEST_F(JoystickDeviceTest, ReadsFailUntilAcquiredAndAreLostWhenThePadIsUnplugged) {
  const int slot = host.AddJoystick();
  JoystickDevice device = Device();
  JoystickRecord state;
  state.x = 1234;
  EXPECT_EQ(device.Read(host, state), DeviceStatus::kNotAcquired);
  EXPECT_EQ(host.JoystickReads(slot), 0);  // refused before the host is asked
  EXPECT_EQ(device.Acquire(host), DeviceStatus::kOk);
  host.SetAxis(slot, 0, 32767);
  EXPECT_EQ(Read(device).x, 65535);

  // The first read after unplugging discovers the loss and drops the acquisition; the next one
  // therefore reports kNotAcquired instead of kInputLost.
  host.Unplug(slot);
  state.x = 1234;
  EXPECT_EQ(device.Read(host, state), DeviceStatus::kInputLost);
  EXPECT_EQ(state.x, 1234);  // a failed read leaves the record alone
  EXPECT_FALSE(device.Acquired());
  EXPECT_EQ(device.Read(host, state), DeviceStatus::kNotAcquired);
  EXPECT_EQ(device.Acquire(host), DeviceStatus::kInputLost);

  // Plugging the pad back in does not restore the acquisition, so Acquire has to come before the
  // read. The axis still holds the 32767 set earlier.
  host.Replug(slot);
  EXPECT_EQ(device.Acquire(host), DeviceStatus::kOk);
  EXPECT_EQ(Read(device).x, 65535);
}

TEST_F(JoystickDeviceTest, ARefusedReadFailsAsScriptedAndLeavesTheRecordAndTheAcquisition) {
  host.AddJoystick();
  JoystickDevice device = Device();
  device.Acquire(host);
  // A scripted kInputLost differs from a real unplugging: the status is the same, but the device
  // stays acquired.
  for (const DeviceStatus failure : {DeviceStatus::kFailed, DeviceStatus::kInputLost, DeviceStatus::kNotAcquired}) {
    host.Refuse(0, JoystickStep::kRead, failure);
    JoystickRecord state;
    state.y = 77;
    EXPECT_EQ(device.Read(host, state), failure);
    EXPECT_EQ(state.y, 77);
    EXPECT_TRUE(device.Acquired());
  }
  // Refusing with kOk lifts the refusal, so the same device reads again without a new Acquire.
  host.Refuse(0, JoystickStep::kRead, DeviceStatus::kOk);
  Read(device);
  host.Refuse(0, JoystickStep::kAcquire);
  // A second device object for the same slot is needed here, since the first one is already
  // acquired.
  JoystickDevice other = Device();
  EXPECT_EQ(other.Acquire(host), DeviceStatus::kFailed);
  EXPECT_FALSE(other.Acquired());
}

TEST_F(JoystickDeviceTest, AJoystickLeftWithItsOwnRangeReportsTheWholeSixteenBits) {
  const int slot = host.AddJoystick();
  JoystickDevice device = Device();
  device.Axis(1).deadZone = 1000;
  device.Acquire(host);
  host.SetAxis(slot, 0, 32767);
  // 2000 / 32767 is 6.1 % of the travel, below the 10 % dead zone. The centre is 32768 and not 0
  // because the range was left at 0..65535.
  host.SetAxis(slot, 1, 2000);  // inside Y's dead zone: the centre of the device's own range
  const JoystickRecord state = Read(device);
  EXPECT_EQ(state.x, 65535);
  EXPECT_EQ(state.y, 32768);
}

TEST_F(JoystickDeviceTest, ButtonsReadAsEightyHexAndAnAbsentAxisAsZero) {
  const int slot = host.AddJoystick({.axisSlots = {0}});  // no Y axis
  JoystickDevice device = Device();
  ShapeForTheGame(device);
  device.Acquire(host);
  host.SetButton(slot, 0, true);
  host.SetButton(slot, 31, true);
  // Moving an axis the joystick does not have must not show up in the record, so y stays 0 even at
  // full deflection.
  host.SetAxis(slot, 1, 32767);
  const JoystickRecord state = Read(device);
  EXPECT_EQ(state.buttons[0], 0x80);
  EXPECT_EQ(state.buttons[1], 0);
  EXPECT_EQ(state.buttons[31], 0x80);
  EXPECT_EQ(state.x, 0);
  EXPECT_EQ(state.y, 0);
}

struct DpadCase {
  const char* name;
  int32_t pov;
  int32_t stickX;
  int32_t stickY;
  int32_t x;
  int32_t y;
};

// Directions are hundredths of a degree clockwise from up, so 0 means up and a centred d-pad needs
// a value of its own. In the quarter-down case 8000 / 32767 is 24.4 %: past the 10 % dead zone, so
// the d-pad is ignored, yet short of the 38.3 % that gives +1, so y is 0.
constexpr DpadCase kDpadCases[] = {
    {"left, stick at rest", 27000, 0, 0, -1, 0},
    {"up, stick at rest", 0, 0, 0, 0, -1},
    {"down-right", 13500, 0, 0, 1, 1},
    {"up-left", 31500, 0, 0, -1, -1},
    {"left, stick nudged inside its dead zone", 27000, 3000, -3000, -1, 0},
    {"left, stick pushed right: the stick wins", 27000, 32767, 0, 1, 0},
    {"up, stick pushed a quarter down: out of its dead zone, it wins", 0, 0, 8000, 0, 0},
    {"centred, stick pushed up", kPovCentred, 0, -32768, 0, -1},
};

TEST_F(JoystickDeviceTest, AGamePadsDpadSteersLikeItsStickUnlessTheStickIsOutOfItsDeadZone) {
  const int slot = host.AddJoystick({.axisSlots = {0, 1, 3, 4}, .dpadMovesStick = true});
  JoystickDevice device = Device();
  ShapeForTheGame(device);
  device.Acquire(host);
  // Every case sets the d-pad and both axes, so nothing carries over from the case before.
  for (const DpadCase& c : kDpadCases) {
    SCOPED_TRACE(c.name);
    host.SetPov(slot, 0, c.pov);
    host.SetAxis(slot, 0, c.stickX);
    host.SetAxis(slot, 1, c.stickY);
    const JoystickRecord state = Read(device);
    EXPECT_EQ(state.x, c.x);
    EXPECT_EQ(state.y, c.y);
  }
}

// The same d-pad position gives -1 on a joystick set up with dpadMovesStick; here x must stay at
// rest.
TEST_F(JoystickDeviceTest, ARawJoysticksHatDoesNotSteer) {
  const int slot = host.AddJoystick();
  JoystickDevice device = Device();
  ShapeForTheGame(device);
  device.Acquire(host);
  host.SetPov(slot, 0, 27000);
  EXPECT_EQ(Read(device).x, 0);
}

TEST_F(JoystickDeviceTest, TheEventIsSignalledOnChangeOnAcquireAndOnUnplugging) {
  const int slot = host.AddJoystick();
  JoystickDevice device = Device();
  const int32_t event = host.CreateJoystickEvent();
  EXPECT_NE(event, 0);
  device.SetNotification(host, event);
  EXPECT_EQ(host.NotificationOf(slot), event);
  int32_t taken = 0;
  EXPECT_FALSE(host.TakeJoystickSignal(taken));

  // Registering the event signalled nothing; the first successful Acquire does, which lets a
  // listener fetch the current state.
  device.Acquire(host);
  ASSERT_TRUE(host.TakeJoystickSignal(taken));
  EXPECT_EQ(taken, event);
  EXPECT_FALSE(host.TakeJoystickSignal(taken));  // taking clears it
  device.Acquire(host);
  EXPECT_FALSE(host.TakeJoystickSignal(taken));  // already acquired: nothing new

  host.SetButton(slot, 2, true);
  EXPECT_TRUE(host.TakeJoystickSignal(taken));
  host.Unplug(slot);
  EXPECT_TRUE(host.TakeJoystickSignal(taken));
  // Plugging in signals as well, although the device has not been acquired again by then.
  host.Replug(slot);
  EXPECT_TRUE(host.TakeJoystickSignal(taken));
}

TEST_F(JoystickDeviceTest, APollSignalsOnlyAChangeThatNothingAnnounced) {
  // With announcements off, a change stays silent until a poll compares states, which separates
  // the poll's signal from the host's own.
  const int slot = host.AddJoystick({.announcesChanges = false});
  JoystickDevice device = Device();
  device.SetNotification(host, host.CreateJoystickEvent());
  int32_t taken = 0;
  device.Poll(host);  // not acquired: no effect and no failure
  device.Acquire(host);
  // Clears the signal that acquiring raised; left pending, it would make the next check fail.
  host.TakeJoystickSignal(taken);

  host.SetAxis(slot, 0, 20000);
  EXPECT_FALSE(host.TakeJoystickSignal(taken));
  device.Poll(host);
  EXPECT_TRUE(host.TakeJoystickSignal(taken));
  device.Poll(host);
  EXPECT_FALSE(host.TakeJoystickSignal(taken));  // nothing new

  host.SetAxis(slot, 0, 0);
  // A read also updates the state that later polls compare against, so a change already delivered
  // is not signalled a second time.
  Read(device);  // the change was read before any poll saw it
  device.Poll(host);
  EXPECT_FALSE(host.TakeJoystickSignal(taken));

  host.Unplug(slot);
  // Drains whatever the unplugging raised, so the last check sees only what polling an absent pad
  // does: nothing.
  host.TakeJoystickSignal(taken);
  device.Poll(host);
  EXPECT_FALSE(host.TakeJoystickSignal(taken));
}

}  // namespace
}  // namespace zepa
