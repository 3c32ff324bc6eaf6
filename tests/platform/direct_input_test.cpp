// Our DirectInput over the headless host's scripted keyboard and joysticks: the axis arithmetic,
// the device list, acquisition and the failures the input code relies on, properties, polling and
// the notification event, and game pads whose d-pad steers.
#include "platform/direct_input.h"

#include <gtest/gtest.h>

#include <functional>

#include "platform/direct_input_keys.h"
#include "platform/headless_input.h"
#include "platform/platform_error.h"

namespace zepa {
namespace {

// The failure number an operation throws, 0 when it succeeds.
int32_t FailureOf(const std::function<void()>& operation) {
  // Only PlatformError is turned into a number. Any other exception passes through and fails the
  // test, and an error numbered 0 could not be told from success.
  try {
    operation();
  } catch (const PlatformError& error) {
    return error.Number();
  }
  return 0;
}

// A raw axis position, -32768 to 32767 with 0 at the centre, and the value ScaleAxis must give for
// it.
struct ScaleCase {
  int32_t raw;
  int32_t expected;
};

// Uses EXPECT rather than ASSERT, so one wrong value does not hide the rest of the table; the
// trace names the raw position that failed.
void ExpectScaled(const AxisProperties& properties, std::initializer_list<ScaleCase> cases) {
  for (const ScaleCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "raw " << c.raw);
    EXPECT_EQ(ScaleAxis(c.raw, properties), c.expected);
  }
}

// Each side of the centre is measured against its own end, 32767 or 32768, which is why the two
// thresholds differ by one step. 12561 / 32767 is 38.334 %, so (3833.43 - 1000) / 8500 = 0.33334,
// past a third; 12561 / 32768 is 38.333 %, giving 0.33333 and falling just short of it.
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

// The 2001 values share the live travel in equal bands, so a fraction is worth 1000.5 steps and
// not 1000. That is what 29490 tells apart: 0.94117 * 1000.5 = 941.6 lands on 942, where 0.94117 *
// 1000 would round to 941.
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

TEST(ScaleAxisTest, ANewAxisReportsTheWholeSixteenBitRangeAndRoundsHalvesToEven) {
  // The default range is 0 to 65535, whose centre is 32767.5; the even neighbour is 32768.
  ExpectScaled({}, {{0, 32768}, {32767, 65535}, {-32768, 0}, {16384, 49152}});
  // Rounding halves upward would also give 32768 above, but 1 here and 3 on the next line, so only
  // these two cases pin down the even rule.
  ExpectScaled({0, 10000, 0, 1}, {{0, 0}});  // centre 0.5
  ExpectScaled({0, 10000, 2, 3}, {{0, 2}});  // centre 2.5
}

// Travel is in hundredths of a percent and has no sign. Dividing both sides by the same end would
// leave one of them a little off 10000, and the comparison is exact.
TEST(ScaleAxisTest, TravelCountsBothEndsAsFull) {
  EXPECT_EQ(AxisTravel(0), 0.0);
  EXPECT_EQ(AxisTravel(32767), 10000.0);
  EXPECT_EQ(AxisTravel(-32768), 10000.0);
}

// Each test gets a fresh host with no joysticks attached; a test scripts the host, then looks at
// what the device reports.
class DirectInputTest : public ::testing::Test {
 protected:
  // Lists the joysticks and makes a device of joystick `item` (1-based), data format set.
  std::unique_ptr<DirectInputDevice> Joystick(int32_t item = 1) {
    // Listing comes first because an instance GUID is accepted only once its joystick has been
    // listed.
    const DirectInputEnumDevices list = di.GetDIDevices(DIDEVTYPE_JOYSTICK, DIEDFL_ATTACHEDONLY);
    auto device = di.CreateDevice(list.GetItem(item).GetGuidInstance());
    // The device is returned unacquired on purpose: the data format and the notification event are
    // refused while it is acquired, so tests finish their setup and then call Acquire themselves.
    device->SetCommonDataFormat(DIFORMAT_JOYSTICK);
    return device;
  }
  // For reads that must succeed: a failure is thrown out of the test and fails it. Tests that
  // expect a failure call GetDeviceStateJoystick directly.
  DIJOYSTATE Read(DirectInputDevice& device) {
    DIJOYSTATE state;
    device.GetDeviceStateJoystick(state);
    return state;
  }

  // The order of these four members matters. Each is initialised from the one before it, and
  // destruction runs the other way, so the host outlives everything that refers to it.
  HeadlessInput host;
  DirectX7 root{host};
  std::unique_ptr<DirectInput> diOwner = root.DirectInputCreate();
  DirectInput& di = *diOwner;
};

TEST_F(DirectInputTest, TheDeviceListHoldsTheAttachedJoysticksInOrder) {
  // With nothing attached the list is empty; that is not a failure.
  EXPECT_EQ(di.GetDIDevices(DIDEVTYPE_JOYSTICK, DIEDFL_ATTACHEDONLY).GetCount(), 0);
  host.AddJoystick({.productName = "First"});
  host.AddJoystick({.productName = "Second"});
  const int third = host.AddJoystick({.productName = "Third"});
  host.Unplug(third);
  const DirectInputEnumDevices list = di.GetDIDevices(DIDEVTYPE_JOYSTICK, DIEDFL_ATTACHEDONLY);
  ASSERT_EQ(list.GetCount(), 2);
  EXPECT_EQ(list.GetItem(1).GetProductName(), "First");
  EXPECT_EQ(list.GetItem(2).GetProductName(), "Second");
  EXPECT_NE(list.GetItem(1).GetGuidInstance(), list.GetItem(2).GetGuidInstance());
  // Items count from 1, so both 0 and one past the count are refused.
  EXPECT_EQ(FailureOf([&] { list.GetItem(0); }), DIERR_INVALIDPARAM);
  EXPECT_EQ(FailureOf([&] { list.GetItem(3); }), DIERR_INVALIDPARAM);
}

TEST_F(DirectInputTest, DevicesAreMadeFromTheKeyboardGuidOrAListedInstanceGuid) {
  EXPECT_NE(di.CreateDevice("GUID_SysKeyboard"), nullptr);  // the case of a GUID does not count
  EXPECT_EQ(FailureOf([&] { di.CreateDevice("{HEADLESS-JOYSTICK-1}"); }), DIERR_DEVICENOTREG);  // not listed yet
  host.AddJoystick();
  const std::string guid = di.GetDIDevices(DIDEVTYPE_JOYSTICK, DIEDFL_ATTACHEDONLY).GetItem(1).GetGuidInstance();
  EXPECT_NE(di.CreateDevice(guid), nullptr);
  // The same GUID worked on the line before, so this failure can only come from the scripted
  // refusal.
  host.Refuse(0, "CreateDevice", DIERR_GENERIC);
  EXPECT_EQ(FailureOf([&] { di.CreateDevice(guid); }), DIERR_GENERIC);
}

TEST_F(DirectInputTest, TheKeyboardIsReadOnceAcquired) {
  auto keyboard = di.CreateDevice(kGuidSysKeyboard);
  uint8_t keys[256] = {};
  // The steps are checked one at a time: without a data format a read is an invalid call, with one
  // it fails as not acquired, and only after Acquire does it give keys.
  EXPECT_EQ(FailureOf([&] { keyboard->GetDeviceStateKeyboard(keys); }), DIERR_INVALIDPARAM);  // no data format
  EXPECT_EQ(FailureOf([&] { keyboard->SetCommonDataFormat(DIFORMAT_JOYSTICK); }), DIERR_INVALIDPARAM);
  keyboard->SetCommonDataFormat(DIFORMAT_KEYBOARD);
  keyboard->SetCooperativeLevel(DISCL_NONEXCLUSIVE | DISCL_BACKGROUND);
  EXPECT_EQ(FailureOf([&] { keyboard->GetDeviceStateKeyboard(keys); }), DIERR_NOTACQUIRED);
  keyboard->Acquire();
  host.SetKey(DIK_SLASH, true);
  keyboard->GetDeviceStateKeyboard(keys);
  EXPECT_EQ(keys[DIK_SLASH], 0x80);
  EXPECT_EQ(keys[DIK_PERIOD], 0);
  // The format is fixed while the device is acquired, even when the same one is set again.
  EXPECT_EQ(FailureOf([&] { keyboard->SetCommonDataFormat(DIFORMAT_KEYBOARD); }), DIERR_ACQUIRED);
}

TEST_F(DirectInputTest, CooperativeLevelsNeedOneAccessAndOneFocusFlag) {
  auto keyboard = di.CreateDevice(kGuidSysKeyboard);
  // 10 is 2 + 8, DISCL_NONEXCLUSIVE with DISCL_BACKGROUND, written as a plain number.
  EXPECT_EQ(FailureOf([&] { keyboard->SetCooperativeLevel(10); }), 0);
  EXPECT_EQ(FailureOf([&] { keyboard->SetCooperativeLevel(DISCL_NONEXCLUSIVE); }), DIERR_INVALIDPARAM);
  EXPECT_EQ(FailureOf([&] { keyboard->SetCooperativeLevel(DISCL_EXCLUSIVE | DISCL_NONEXCLUSIVE | DISCL_BACKGROUND); }),
            DIERR_INVALIDPARAM);
  // 0x12 is DISCL_NONEXCLUSIVE (2) plus 0x10, so it holds neither focus flag (4 or 8).
  EXPECT_EQ(FailureOf([&] { keyboard->SetCooperativeLevel(0x12); }), DIERR_INVALIDPARAM);
}

TEST_F(DirectInputTest, AxisObjectsGiveTheirOffsetsInTheStateRecord) {
  host.AddJoystick({.axisSlots = {0, 1, 2, 5, 6}});
  auto device = Joystick();
  const DirectInputEnumDeviceObjects axes = device->GetDeviceObjectsEnum(DIDFT_AXIS);
  ASSERT_EQ(axes.GetCount(), 5);
  // An offset is the axis slot times four bytes. Slots 3 and 4 are absent, and the later axes keep
  // their places: slot 5 is at 20 and slot 6 at 24, not packed down to 12 and 16.
  const int32_t expected[] = {0, 4, 8, 20, 24};
  for (int32_t j = 1; j <= 5; ++j) EXPECT_EQ(axes.GetItem(j).GetOfs(), expected[j - 1]);
}

TEST_F(DirectInputTest, ReadsFailUntilAcquiredAndAreLostWhenThePadIsUnplugged) {
  const int slot = host.AddJoystick();
  auto device = Joystick();
  DIJOYSTATE state;
  // A marker value, so that a failed read which wrote to the record would show.
  state.lX = 1234;
  EXPECT_EQ(FailureOf([&] { device->GetDeviceStateJoystick(state); }), DIERR_NOTACQUIRED);
  device->Acquire();
  host.SetAxis(slot, 0, 32767);
  EXPECT_EQ(Read(*device).lX, 65535);

  host.Unplug(slot);
  state.lX = 1234;
  // The first read after unplugging reports the loss and also drops the acquisition, so the next
  // one fails as not acquired. A caller has to handle both numbers, and must acquire again before
  // it can read.
  EXPECT_EQ(FailureOf([&] { device->GetDeviceStateJoystick(state); }), DIERR_INPUTLOST);
  EXPECT_EQ(state.lX, 1234);  // a failed read leaves the record alone
  EXPECT_FALSE(device->Acquired());
  EXPECT_EQ(FailureOf([&] { device->GetDeviceStateJoystick(state); }), DIERR_NOTACQUIRED);
  // Acquiring cannot succeed while the pad is out, so a caller can simply retry until it is back.
  EXPECT_EQ(FailureOf([&] { device->Acquire(); }), DIERR_INPUTLOST);

  host.Replug(slot);
  EXPECT_EQ(FailureOf([&] { device->Acquire(); }), 0);
  EXPECT_EQ(Read(*device).lX, 65535);
}

TEST_F(DirectInputTest, AReadTheJoystickRefusesFailsWithItsNumberAndLeavesTheRecord) {
  host.AddJoystick();
  auto device = Joystick();
  device->Acquire();
  host.Refuse(0, "GetDeviceStateJoystick", DIERR_GENERIC);
  DIJOYSTATE state;
  state.lY = 77;
  try {
    device->GetDeviceStateJoystick(state);
    // Reached only when nothing was thrown; without it a read that succeeded would skip every
    // check in the handler.
    FAIL() << "the read did not fail";
  } catch (const PlatformError& error) {
    EXPECT_EQ(error.Number(), DIERR_GENERIC);
    EXPECT_EQ(std::string(error.what()), DirectInputErrorText(DIERR_GENERIC));
  }
  EXPECT_EQ(state.lY, 77);
  // Unlike DIERR_INPUTLOST, a plain refusal does not cost the acquisition, so the next read may be
  // tried without acquiring again.
  EXPECT_TRUE(device->Acquired());
}

TEST_F(DirectInputTest, PropertiesAddressAnAxisByOffsetOrTheWholeDevice) {
  const int slot = host.AddJoystick({.axisSlots = {0}});  // X only
  auto device = Joystick();
  EXPECT_EQ(FailureOf([&] {
              device->SetProperty("DIPROP_DEADZONE", DIPROPLONG{20, DIJOFS_X, DIPH_BYOFFSET, 1000});
            }),
            0);
  EXPECT_EQ(FailureOf([&] {
              // This joystick has no Y axis, so a well-formed request still finds no object.
              device->SetProperty("DIPROP_DEADZONE", DIPROPLONG{20, DIJOFS_Y, DIPH_BYOFFSET, 1000});
            }),
            DIERR_OBJECTNOTFOUND);
  EXPECT_EQ(FailureOf([&] {
              // The first field is the record's size and must be 20 for a DIPROPLONG.
              device->SetProperty("DIPROP_DEADZONE", DIPROPLONG{16, DIJOFS_X, DIPH_BYOFFSET, 1000});
            }),
            DIERR_INVALIDPARAM);
  EXPECT_EQ(FailureOf([&] {
              // Dead zone and saturation are in hundredths of a percent, so 10000 is the whole
              // travel and 10001 is out of range.
              device->SetProperty("DIPROP_SATURATION", DIPROPLONG{20, DIJOFS_X, DIPH_BYOFFSET, 10001});
            }),
            DIERR_INVALIDPARAM);
  EXPECT_EQ(FailureOf([&] {
              // DIPH_DEVICE addresses the whole device, and the object field must then be 0.
              device->SetProperty("DIPROP_RANGE", DIPROPRANGE{24, 4, DIPH_DEVICE, -1, 1});
            }),
            DIERR_INVALIDPARAM);
  EXPECT_EQ(FailureOf([&] {
              // The lower end must lie below the upper one; an equal pair is refused.
              device->SetProperty("DIPROP_RANGE", DIPROPRANGE{24, 0, DIPH_DEVICE, 1, 1});
            }),
            DIERR_INVALIDPARAM);
  EXPECT_EQ(FailureOf([&] {
              device->SetProperty("DIPROP_BUFFERSIZE", DIPROPLONG{20, 0, DIPH_DEVICE, 16});
            }),
            DIERR_UNSUPPORTED);
  device->SetProperty("DIPROP_SATURATION", DIPROPLONG{20, DIJOFS_X, DIPH_BYOFFSET, 9500});
  device->SetProperty("DIPROP_RANGE", DIPROPRANGE{24, 0, DIPH_DEVICE, -1, 1});

  // GetProperty needs the size, object and addressing filled in beforehand; only the data is an
  // output.
  DIPROPLONG deadZone{20, DIJOFS_X, DIPH_BYOFFSET, 0};
  device->GetProperty("DIPROP_DEADZONE", deadZone);
  EXPECT_EQ(deadZone.lData, 1000);
  // The range was set for the whole device, yet it reads back through the single axis.
  DIPROPRANGE range{24, DIJOFS_X, DIPH_BYOFFSET, 0, 0};
  device->GetProperty("DIPROP_RANGE", range);
  EXPECT_EQ(range.lMin, -1);
  EXPECT_EQ(range.lMax, 1);

  device->Acquire();
  // 3000 / 32768 is 9.2 %, inside the 10 % dead zone; 31200 / 32768 further down is 95.2 %, past
  // saturation and so fully -1.
  host.SetAxis(slot, 0, -3000);
  EXPECT_EQ(Read(*device).lX, 0);
  host.SetAxis(slot, 0, -31200);
  EXPECT_EQ(Read(*device).lX, -1);
}

TEST_F(DirectInputTest, AJoystickThatRefusesTheRangeKeepsItsOwn) {
  const int slot = host.AddJoystick();
  host.Refuse(slot, "SetProperty DIPROP_RANGE", DIERR_UNSUPPORTED);
  auto device = Joystick();
  EXPECT_EQ(FailureOf([&] {
              device->SetProperty("DIPROP_RANGE", DIPROPRANGE{24, 0, DIPH_DEVICE, -1, 1});
            }),
            DIERR_UNSUPPORTED);
  // Properties are independent: the refused range does not stop a dead zone from being set. Code
  // that asks for -1 to 1 must cope with values from 0 to 65535 when the range is refused.
  device->SetProperty("DIPROP_DEADZONE", DIPROPLONG{20, DIJOFS_Y, DIPH_BYOFFSET, 1000});
  device->Acquire();
  host.SetAxis(slot, 0, 32767);
  host.SetAxis(slot, 1, 2000);  // inside Y's dead zone: the centre of the device's own range
  const DIJOYSTATE state = Read(*device);
  EXPECT_EQ(state.lX, 65535);
  EXPECT_EQ(state.lY, 32768);
}

TEST_F(DirectInputTest, ButtonsReadAsEightyHexAndHatsAsTheyAre) {
  const int slot = host.AddJoystick();
  auto device = Joystick();
  device->Acquire();
  // Buttons 0 and 31 are the two ends of the 32-button array.
  host.SetButton(slot, 0, true);
  host.SetButton(slot, 31, true);
  host.SetPov(slot, 1, 9000);
  const DIJOYSTATE state = Read(*device);
  EXPECT_EQ(state.rgbButtons[0], 0x80);
  EXPECT_EQ(state.rgbButtons[1], 0);
  EXPECT_EQ(state.rgbButtons[31], 0x80);
  EXPECT_EQ(state.rgdwPOV[0], kPovCentred);
  EXPECT_EQ(state.rgdwPOV[1], 9000);
  // An absent axis reads 0, not the 32768 that a present but centred axis gives in the default
  // range.
  EXPECT_EQ(state.lZ, 0);  // an axis the joystick does not have
}

// The hat angle is in hundredths of a degree clockwise from up, and the stick position is raw. x
// and y are the expected scaled values, with negative meaning left and up.
struct DpadCase {
  const char* name;
  int32_t pov;
  int32_t stickX;
  int32_t stickY;
  int32_t x;
  int32_t y;
};

// A stick of 3000 is 9.2 % of the travel, inside the dead zone, so the hat steers. 8000 is 24.4 %:
// that silences the hat but is short of the 38.3 % needed for 1, so y is 0 rather than -1.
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

TEST_F(DirectInputTest, AGamePadsDpadSteersLikeItsStickUnlessTheStickIsOutOfItsDeadZone) {
  const int slot = host.AddJoystick({.axisSlots = {0, 1, 3, 4}, .dpadMovesStick = true});
  auto device = Joystick();
  for (const int32_t axis : {DIJOFS_X, DIJOFS_Y}) {
    device->SetProperty("DIPROP_DEADZONE", DIPROPLONG{20, axis, DIPH_BYOFFSET, 1000});
    device->SetProperty("DIPROP_SATURATION", DIPROPLONG{20, axis, DIPH_BYOFFSET, 9500});
  }
  device->SetProperty("DIPROP_RANGE", DIPROPRANGE{24, 0, DIPH_DEVICE, -1, 1});
  device->Acquire();
  // One device runs through all the cases, so each sets the hat and both axes, and nothing carries
  // over from the case before.
  for (const DpadCase& c : kDpadCases) {
    SCOPED_TRACE(c.name);
    host.SetPov(slot, 0, c.pov);
    host.SetAxis(slot, 0, c.stickX);
    host.SetAxis(slot, 1, c.stickY);
    const DIJOYSTATE state = Read(*device);
    EXPECT_EQ(state.lX, c.x);
    EXPECT_EQ(state.lY, c.y);
  }
}

TEST_F(DirectInputTest, ARawJoysticksHatDoesNotSteer) {
  const int slot = host.AddJoystick();
  auto device = Joystick();
  device->SetProperty("DIPROP_RANGE", DIPROPRANGE{24, 0, DIPH_DEVICE, -1, 1});
  device->Acquire();
  host.SetPov(slot, 0, 27000);
  // The hat points left, so a hat that steered would give -1 here.
  EXPECT_EQ(Read(*device).lX, 0);
}

TEST_F(DirectInputTest, TheEventIsSignalledOnChangeOnAcquireAndOnUnplugging) {
  const int slot = host.AddJoystick();
  auto device = Joystick();
  const int32_t event = root.CreateEvent();
  EXPECT_NE(event, 0);
  // The event has to be set before Acquire; setting it does not signal it.
  device->SetEventNotification(event);
  EXPECT_EQ(host.NotificationOf(slot), event);
  int32_t taken = 0;
  EXPECT_FALSE(host.TakeJoystickSignal(taken));

  device->Acquire();
  // An ASSERT, because the value compared next is meaningful only if a signal was taken.
  ASSERT_TRUE(host.TakeJoystickSignal(taken));
  EXPECT_EQ(taken, event);
  EXPECT_FALSE(host.TakeJoystickSignal(taken));  // taking clears it
  EXPECT_EQ(FailureOf([&] { device->SetEventNotification(event); }), DIERR_ACQUIRED);

  host.SetButton(slot, 2, true);
  EXPECT_TRUE(host.TakeJoystickSignal(taken));
  // Both unplugging and plugging back in signal, so code that waits on the event wakes up to find
  // the pad lost or to acquire it again.
  host.Unplug(slot);
  EXPECT_TRUE(host.TakeJoystickSignal(taken));
  host.Replug(slot);
  EXPECT_TRUE(host.TakeJoystickSignal(taken));
}

TEST_F(DirectInputTest, APollSignalsOnlyAChangeThatNothingAnnounced) {
  // This joystick changes state silently, which leaves Poll as the only thing that can raise the
  // event for a movement.
  const int slot = host.AddJoystick({.announcesChanges = false});
  auto device = Joystick();
  const int32_t event = root.CreateEvent();
  device->SetEventNotification(event);
  int32_t taken = 0;
  device->Poll();  // not acquired: no effect and no failure
  device->Acquire();
  // Clears the signal that Acquire raised, so that a later one can only come from a poll.
  host.TakeJoystickSignal(taken);

  host.SetAxis(slot, 0, 20000);
  EXPECT_FALSE(host.TakeJoystickSignal(taken));
  device->Poll();
  EXPECT_TRUE(host.TakeJoystickSignal(taken));
  device->Poll();
  EXPECT_FALSE(host.TakeJoystickSignal(taken));  // nothing new

  host.SetAxis(slot, 0, 0);
  Read(*device);  // the change was read before any poll saw it
  // A poll compares with the state last seen by a poll or a read, so a change that was already
  // read is not signalled afterwards.
  device->Poll();
  EXPECT_FALSE(host.TakeJoystickSignal(taken));

  host.Unplug(slot);
  // Discards any signal left by the unplugging.
  host.TakeJoystickSignal(taken);
  // Polling a lost pad does not throw; the loss is reported by the next read or Acquire instead.
  EXPECT_EQ(FailureOf([&] { device->Poll(); }), 0);
}

}  // namespace
}  // namespace zepa
