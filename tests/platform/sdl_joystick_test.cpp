// The real SDL host with SDL's dummy video driver and virtual joysticks: joysticks attached at
// start-up reach their rows through SDL's events and the message pump, game controllers have their
// face buttons and d-pad where players expect them, a plain joystick's hat steers, an unplugged pad
// comes back into its old row, and pads plugged in while the game runs take the free rows; and the
// keyboard arrives by physical key, taps included, with the quit chord.
#include <SDL.h>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "app/form1.h"
#include "app/program.h"
#include "input/keyboard_codes.h"
#include "platform/sdl_host.h"
#include "platform/sdl_input.h"

namespace zepa {
namespace {

// Joystick entries count from 1, so entry i has its state in row FirstJoystickDevice + i - 1.
constexpr int16_t kRow1 = FirstJoystickDevice;
constexpr int16_t kRow2 = FirstJoystickDevice + 1;

// The type makes SDL treat the device as a game controller. It has as many axes and buttons as
// SDL's controller enums name, so tests can pass the SDL_CONTROLLER_ constants directly as virtual
// axis and button numbers.
SDL_VirtualJoystickDesc PadDesc(const char* name) {
  SDL_VirtualJoystickDesc desc{};
  desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
  desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
  desc.naxes = SDL_CONTROLLER_AXIS_MAX;
  desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
  desc.name = name;
  return desc;
}

// With an unknown type SDL offers this as a plain joystick, so tests address its axes, buttons and
// hat by raw index.
SDL_VirtualJoystickDesc StickDesc(const char* name) {
  SDL_VirtualJoystickDesc desc{};
  desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
  desc.type = SDL_JOYSTICK_TYPE_UNKNOWN;
  desc.naxes = 3;
  desc.nbuttons = 4;
  desc.nhats = 1;
  desc.name = name;
  return desc;
}

// Drives the whole path from SDL to the game's input table. A test changes a virtual device or
// pushes a key event, Pump lets the host dispatch what arrived to the form, and At reads the
// resulting row. Keyboard rows also need input.ReadKeyboard() after the pump.
class SdlJoystickTest : public ::testing::Test {
 protected:
  SdlJoystickTest() { host->SetWindowEvents(&form); }
  // The host outlives the form, since members are destroyed in reverse order, so it must let go of
  // the form's address here.
  ~SdlJoystickTest() override {
    host->SetWindowEvents(nullptr);
    // The test's own handles go before SDL does.
    for (SDL_Joystick* j : handles_) SDL_JoystickClose(j);
  }

  // Static because it initialises the first member, before the rest of the fixture exists. The
  // driver variable has to be set before the host is built, or SDL could pick a real display.
  static std::unique_ptr<SdlHost> MakeHost() {
    SDL_setenv("SDL_VIDEODRIVER", "dummy", 1);
    auto made = std::make_unique<SdlHost>();
    // Virtual joysticks need the joystick subsystem before the game opens it.
    EXPECT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER), 0) << SDL_GetError();
    return made;
  }

  // Attaches a virtual joystick; returns the test's own handle for moving it.
  SDL_Joystick* Attach(const SDL_VirtualJoystickDesc& desc) {
    // This is a device index, which can change when another device goes away. Tests therefore keep
    // the opened handle, and Detach looks the index up afresh.
    const int index = SDL_JoystickAttachVirtualEx(&desc);
    EXPECT_GE(index, 0) << SDL_GetError();
    SDL_Joystick* j = SDL_JoystickOpen(index);
    EXPECT_NE(j, nullptr) << SDL_GetError();
    handles_.push_back(j);
    return j;
  }
  // Matches on the instance ID, which stays with a device while indices move. The handle is not
  // closed here: it remains in handles_ for the destructor.
  void Detach(SDL_Joystick* j) {
    const SDL_JoystickID id = SDL_JoystickInstanceID(j);
    for (int index = 0; index < SDL_NumJoysticks(); ++index) {
      if (SDL_JoystickGetDeviceInstanceID(index) == id) {
        ASSERT_EQ(SDL_JoystickDetachVirtual(index), 0) << SDL_GetError();
        return;
      }
    }
    FAIL() << "no such joystick";
  }
  // Joysticks attached before this call are found by InitInput and set up one by one; those
  // attached after it arrive through the pump as newly plugged in. That order is what separates
  // the two kinds of test.
  void StartUp() {
    input.InitInput();
    for (int16_t i = 1; i <= input.DeviceCount; ++i) input.SetUpJoystick(i);
    Pump();
  }
  void Pump() { host->PumpMessages(); }
  // Only the scancode is filled in, so a key is recognised by its physical position. The event
  // waits in SDL's queue until the next Pump.
  void Key(SDL_Scancode scancode, bool down) {
    SDL_Event event{};
    event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.key.keysym.scancode = scancode;
    ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
  }
  int16_t At(int16_t row, int control) const { return input.InputState[row][control]; }

  // Declaration order matters: the program is built on the host, the form on the program, and
  // input refers into the program.
  std::unique_ptr<SdlHost> host = MakeHost();
  std::unique_ptr<Program> program = std::make_unique<Program>(*host);
  Form1 form{*program};
  Input& input = program->input;

 private:
  std::vector<SDL_Joystick*> handles_;
};

TEST_F(SdlJoystickTest, ARawJoystickIsReadRawAndItsHatSteersLikeItsStick) {
  SDL_Joystick* stick = Attach(StickDesc("Virtual stick"));
  StartUp();
  ASSERT_EQ(input.DeviceCount, 1);
  EXPECT_EQ(input.AxisPresent[1], -1);
  EXPECT_EQ(input.AxisPresent[2], -1);
  // The stick gives up while the hat gives left, so both sources must combine in one row. Button
  // index 1 is left alone to show that the raw numbers are not shifted: 0 is Button1 and 2 is
  // Button3.
  SDL_JoystickSetVirtualAxis(stick, 1, -32768);
  SDL_JoystickSetVirtualButton(stick, 0, 1);
  SDL_JoystickSetVirtualButton(stick, 2, 1);
  SDL_JoystickSetVirtualHat(stick, 0, SDL_HAT_LEFT);
  Pump();
  EXPECT_EQ(At(kRow1, AxisX), -1);
  EXPECT_EQ(At(kRow1, AxisY), -1);
  EXPECT_EQ(At(kRow1, Button1), -1);
  EXPECT_EQ(At(kRow1, Button2), 0);
  EXPECT_EQ(At(kRow1, Button3), -1);
  SDL_JoystickSetVirtualHat(stick, 0, SDL_HAT_CENTERED);
  SDL_JoystickSetVirtualAxis(stick, 1, 2000);   // back inside the dead zone
  // 14000 of 32768 is 42.7 %. With a dead zone of 10 % and saturation at 95 %, the live travel
  // covered is (42.7 - 10) / 85, about 38 %.
  SDL_JoystickSetVirtualAxis(stick, 0, 14000);  // 43 %: past a third of the live travel
  Pump();
  EXPECT_EQ(At(kRow1, AxisY), 0);
  EXPECT_EQ(At(kRow1, AxisX), 1);
}

TEST_F(SdlJoystickTest, AGameControllersBottomFaceButtonFiresTheRightOneThrusts) {
  SDL_Joystick* pad = Attach(PadDesc("Virtual pad"));
  StartUp();
  const struct {
    SDL_GameControllerButton face;
    int control;
  } kFaces[] = {
      {SDL_CONTROLLER_BUTTON_A, Button2},  // bottom: chooses in the menus and fires
      {SDL_CONTROLLER_BUTTON_B, Button1},  // right: thrusts
      {SDL_CONTROLLER_BUTTON_X, Button3},  // left
  };
  for (const auto& f : kFaces) {
    SCOPED_TRACE(f.face);
    SDL_JoystickSetVirtualButton(pad, f.face, 1);
    Pump();
    // All three controls are checked each time, so a press that set a second control would fail.
    // The release below is only pumped together with the next press, which also shows that the
    // previous control clears.
    for (int c = Button1; c <= Button3; ++c) EXPECT_EQ(At(kRow1, c), c == f.control ? -1 : 0) << c;
    SDL_JoystickSetVirtualButton(pad, f.face, 0);
  }
  SDL_JoystickSetVirtualButton(pad, SDL_CONTROLLER_BUTTON_Y, 1);  // the top button has no control
  Pump();
  for (int c = Button1; c <= Button3; ++c) EXPECT_EQ(At(kRow1, c), 0) << c;
}

TEST_F(SdlJoystickTest, AGameControllersDpadSteersLikeItsLeftStickButTheStickWins) {
  SDL_Joystick* pad = Attach(PadDesc("Virtual pad"));
  StartUp();
  SDL_JoystickSetVirtualButton(pad, SDL_CONTROLLER_BUTTON_DPAD_LEFT, 1);
  SDL_JoystickSetVirtualButton(pad, SDL_CONTROLLER_BUTTON_DPAD_UP, 1);
  Pump();
  EXPECT_EQ(At(kRow1, AxisX), -1);
  EXPECT_EQ(At(kRow1, AxisY), -1);
  // The d-pad still holds left and up. The stick overrides it on X only; Y keeps the d-pad's value
  // because the stick is centred there, so the choice is made for each axis separately.
  SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_LEFTX, 32767);
  Pump();
  EXPECT_EQ(At(kRow1, AxisX), 1);
  EXPECT_EQ(At(kRow1, AxisY), -1);
  SDL_JoystickSetVirtualButton(pad, SDL_CONTROLLER_BUTTON_DPAD_LEFT, 0);
  SDL_JoystickSetVirtualButton(pad, SDL_CONTROLLER_BUTTON_DPAD_UP, 0);
  SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_LEFTX, 0);
  SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_LEFTY, 32767);
  Pump();
  EXPECT_EQ(At(kRow1, AxisX), 0);
  EXPECT_EQ(At(kRow1, AxisY), 1);
}

TEST_F(SdlJoystickTest, JoysticksTakeTheirRowsInSdlsOrder) {
  SDL_Joystick* first = Attach(StickDesc("First"));
  SDL_Joystick* second = Attach(PadDesc("Second"));
  StartUp();
  ASSERT_EQ(input.DeviceCount, 2);
  // The two presses land on different controls, raw index 1 on Button2 and B on Button1, so
  // swapped rows would fail all four checks.
  SDL_JoystickSetVirtualButton(first, 1, 1);
  SDL_JoystickSetVirtualButton(second, SDL_CONTROLLER_BUTTON_B, 1);
  Pump();
  EXPECT_EQ(At(kRow1, Button2), -1);
  EXPECT_EQ(At(kRow1, Button1), 0);
  EXPECT_EQ(At(kRow2, Button1), -1);
  EXPECT_EQ(At(kRow2, Button2), 0);
}

TEST_F(SdlJoystickTest, AnUnpluggedPadReadsAsLostAndPlaysOnInItsOldRowWhenPluggedBackIn) {
  SDL_Joystick* first = Attach(PadDesc("First"));
  SDL_Joystick* second = Attach(StickDesc("Second"));
  StartUp();
  // The button is still held when the pad is unplugged below, which leaves a value in the row that
  // can be recognised as stale.
  SDL_JoystickSetVirtualButton(first, SDL_CONTROLLER_BUTTON_B, 1);
  Pump();
  ASSERT_EQ(At(kRow1, Button1), -1);

  Detach(first);
  Pump();
  EXPECT_FALSE(input.JoystickDevices[1]->Acquired());
  EXPECT_EQ(At(kRow1, Button1), -1);  // the row keeps what it had
  SDL_JoystickSetVirtualButton(second, 0, 1);
  Pump();
  EXPECT_EQ(At(kRow2, Button1), -1);  // the other joystick plays on
  EXPECT_EQ(At(kRow1, Button1), -1);

  // Same name and description as the lost pad, but a new SDL device with no button pressed.
  SDL_Joystick* back = Attach(PadDesc("First"));
  Pump();  // plugged in: the notification acquires it again
  EXPECT_TRUE(input.JoystickDevices[1]->Acquired());
  // The pump before this one only has to acquire the device again; this one brings its fresh
  // state, replacing the stale -1 with 0.
  Pump();
  EXPECT_EQ(At(kRow1, Button1), 0);
  SDL_JoystickSetVirtualButton(back, SDL_CONTROLLER_BUTTON_A, 1);
  Pump();
  EXPECT_EQ(At(kRow1, Button2), -1);
  EXPECT_EQ(At(kRow2, Button2), 0);
  EXPECT_EQ(input.DeviceCount, 2);  // it came back; nothing was added
}

// --- Pads plugged in while the game runs ---

TEST_F(SdlJoystickTest, APadPluggedInAfterStartUpDrivesTheFirstJoystickRowAndMovesAPlayerOnIt) {
  StartUp();
  // Zero means no joystick event exists, which is the case after a start-up that found no
  // joystick.
  ASSERT_EQ(input.JoystickEvent, 0);
  SDL_Joystick* late = Attach(PadDesc("Late"));
  Pump();
  ASSERT_EQ(input.DeviceCount, 1);
  ASSERT_TRUE(input.JoystickDevices[1]);
  EXPECT_TRUE(input.JoystickDevices[1]->Acquired());
  EXPECT_NE(input.JoystickEvent, 0);  // made now, as start-up makes it when there is a joystick
  EXPECT_EQ(input.AxisPresent[1], -1);
  EXPECT_EQ(input.AxisPresent[2], -1);
  SDL_JoystickSetVirtualButton(late, SDL_CONTROLLER_BUTTON_A, 1);
  SDL_JoystickSetVirtualAxis(late, SDL_CONTROLLER_AXIS_LEFTY, -32768);
  Pump();
  EXPECT_EQ(At(kRow1, Button2), -1);
  EXPECT_EQ(At(kRow1, AxisY), -1);

  // A player put on JOY1 steers with it: in a match, up moves the selection.
  program->input.PlayerDevice[1] = kRow1;
  // PlayerDevice holds a row number of InputState, so giving a player another device only changes
  // which row is read.
  const int16_t* row = input.InputState[input.PlayerDevice[1]];
  EXPECT_EQ(row[AxisY], -1);
  EXPECT_EQ(row[Button2], -1);
}

TEST_F(SdlJoystickTest, WithOnePadAttachedANewOneDrivesTheSecondRowAndIsSetUpAlike) {
  SDL_Joystick* first = Attach(PadDesc("First"));
  StartUp();
  SDL_Joystick* late = Attach(PadDesc("Late"));
  Pump();
  ASSERT_EQ(input.DeviceCount, 2);
  // Entry 1 was set up by StartUp and entry 2 by the pump; both must end with the same dead zone,
  // saturation and range on X and Y.
  for (int16_t i = 1; i <= 2; ++i) {
    SCOPED_TRACE(i);
    ASSERT_TRUE(input.JoystickDevices[i]);
    const JoystickDevice& device = *input.JoystickDevices[i];
    EXPECT_TRUE(device.Acquired());
    for (const int axis : {0, 1}) {
      const AxisShape& shape = device.Axis(axis);
      EXPECT_EQ(shape.deadZone, 1000);
      EXPECT_EQ(shape.saturation, 9500);
      EXPECT_EQ(shape.min, -1);
      EXPECT_EQ(shape.max, 1);
    }
  }
  SDL_JoystickSetVirtualButton(late, SDL_CONTROLLER_BUTTON_B, 1);
  Pump();
  EXPECT_EQ(At(kRow2, Button1), -1);
  EXPECT_EQ(At(kRow1, Button1), 0);
  SDL_JoystickSetVirtualButton(first, SDL_CONTROLLER_BUTTON_A, 1);
  Pump();
  EXPECT_EQ(At(kRow1, Button2), -1);
  EXPECT_EQ(At(kRow2, Button2), 0);
}

TEST_F(SdlJoystickTest, WithEveryEntryTakenAFurtherPadIsIgnored) {
  // One pad is there at start-up and two come later, so the entries are filled by both routes
  // before the fourth pad arrives.
  Attach(PadDesc("First"));
  StartUp();
  Attach(PadDesc("Second"));
  Pump();
  SDL_Joystick* third = Attach(StickDesc("Third"));
  Pump();
  ASSERT_EQ(input.DeviceCount, 3);
  SDL_JoystickSetVirtualButton(third, 0, 1);
  Pump();
  EXPECT_EQ(At(FirstJoystickDevice + 2, Button1), -1);  // the third entry's row, which no menu offers

  SDL_Joystick* fourth = Attach(PadDesc("Fourth"));
  Pump();
  SDL_JoystickSetVirtualButton(fourth, SDL_CONTROLLER_BUTTON_B, 1);
  Pump();
  EXPECT_EQ(input.DeviceCount, 3);
  EXPECT_FALSE(input.JoystickDevices[4]);
  // The loop stops before the third entry's row, where Button1 is still held. A press from the
  // fourth pad must not leak into the first two rows.
  for (int16_t row = kRow1; row < FirstJoystickDevice + 2; ++row) EXPECT_EQ(At(row, Button1), 0) << row;
}

TEST_F(SdlJoystickTest, APadPluggedInLaterAndUnpluggedResumesItsEntryWhenPluggedBack) {
  Attach(StickDesc("At start-up"));
  StartUp();
  SDL_Joystick* late = Attach(PadDesc("Late"));
  Pump();
  ASSERT_EQ(input.DeviceCount, 2);
  Detach(late);
  Pump();
  EXPECT_FALSE(input.JoystickDevices[2]->Acquired());
  SDL_Joystick* back = Attach(PadDesc("Late"));
  Pump();
  // As with a pad present from the start, one pump acquires the device again and the next reads
  // it.
  Pump();
  EXPECT_EQ(input.DeviceCount, 2);
  EXPECT_TRUE(input.JoystickDevices[2]->Acquired());
  SDL_JoystickSetVirtualButton(back, SDL_CONTROLLER_BUTTON_A, 1);
  Pump();
  EXPECT_EQ(At(kRow2, Button2), -1);
}

TEST_F(SdlJoystickTest, WithoutJoysticksNoEventIsMade) {
  StartUp();
  EXPECT_EQ(input.DeviceCount, 0);
  EXPECT_EQ(input.JoystickEvent, 0);
}

TEST_F(SdlJoystickTest, KeysArriveByPositionAndATapBetweenTwoReadsIsSeen) {
  StartUp();
  // Left belongs to the first key set and X to the second. Keyboard buttons read 0x80 when down,
  // while joystick buttons read -1.
  Key(SDL_SCANCODE_LEFT, true);
  Key(SDL_SCANCODE_X, true);
  Pump();
  input.ReadKeyboard();
  EXPECT_EQ(At(KeySet1, AxisX), -1);
  EXPECT_EQ(At(KeySet2, Button2), 0x80);
  Key(SDL_SCANCODE_LEFT, false);
  Key(SDL_SCANCODE_SLASH, true);
  // Pressed and released before the pump, so the key is already up when the keyboard is read. The
  // tap must still show in that one read and be gone in the next.
  Key(SDL_SCANCODE_SLASH, false);
  Pump();
  input.ReadKeyboard();
  EXPECT_EQ(At(KeySet1, AxisX), 0);
  EXPECT_EQ(At(KeySet1, Button2), 0x80);
  EXPECT_EQ(At(KeySet2, Button2), 0x80);  // still held
  Pump();
  input.ReadKeyboard();
  EXPECT_EQ(At(KeySet1, Button2), 0);
}

TEST_F(SdlJoystickTest, LeftAltWithF4QuitsAndRightAltWithF4DoesNot) {
  StartUp();
  Key(SDL_SCANCODE_RALT, true);
  Key(SDL_SCANCODE_F4, true);
  Pump();
  EXPECT_NO_THROW(input.ReadKeyboard());
  Key(SDL_SCANCODE_RALT, false);
  // F4 has been down since the first part, so pressing left Alt is what completes the chord.
  Key(SDL_SCANCODE_LALT, true);
  Pump();
  // Starts at a value other than the expected 0, so the test also fails if ReadKeyboard returns
  // without throwing.
  int status = -1;
  try {
    input.ReadKeyboard();
  } catch (const ProcessEnd& end) {
    status = end.status;
  }
  EXPECT_EQ(status, 0);
}

TEST_F(SdlJoystickTest, AChordTypedQuicklyAcrossTwoReadsStillQuits) {
  StartUp();
  Key(SDL_SCANCODE_LALT, true);
  Pump();
  EXPECT_NO_THROW(input.ReadKeyboard());
  // Left Alt was down at the previous read, and F4 goes down before Alt comes up. By the next read
  // both keys are up again, so the held state alone would miss the chord.
  Key(SDL_SCANCODE_F4, true);
  Key(SDL_SCANCODE_LALT, false);
  Key(SDL_SCANCODE_F4, false);
  Pump();
  EXPECT_THROW(input.ReadKeyboard(), ProcessEnd);
}

}  // namespace
}  // namespace zepa
