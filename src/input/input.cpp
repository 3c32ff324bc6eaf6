// Input set-up, the per-frame keyboard read and joystick poll, and the joystick notifications.
#include "input/input.h"

#include <string>
#include <vector>

#include "input/keyboard_codes.h"
#include "platform/platform_error.h"

namespace zepa {

namespace {

struct ButtonStep {
  int16_t device;
  int control;
  uint8_t key;
  int column;
};

struct AxisStep {
  int16_t device;
  int control;
  uint8_t plusKey;
  int plusColumn;
  uint8_t minusKey;
  int minusColumn;
};

// PreviousKeys columns: 0 up, 1 right, 2 down, 3 left, 4 button 1, 5 button 2.
struct MappingStep {
  bool isAxis;
  ButtonStep button;
  AxisStep axis;
};

constexpr MappingStep kMapping[] = {
    {false, {KeySet2, Button1, DIK_Z, 4}, {}},
    {false, {KeySet2, Button2, DIK_X, 5}, {}},
    {true, {}, {KeySet2, AxisX, DIK_G, 1, DIK_D, 3}},
    {true, {}, {KeySet2, AxisY, DIK_V, 2, DIK_R, 0}},
    {false, {KeySet1, Button1, DIK_PERIOD, 4}, {}},
    {false, {KeySet1, Button2, DIK_SLASH, 5}, {}},
    {true, {}, {KeySet1, AxisX, DIK_RIGHT, 1, DIK_LEFT, 3}},
    {true, {}, {KeySet1, AxisY, DIK_DOWN, 2, DIK_UP, 0}},
};

int16_t Sgn(uint8_t b) { return b != 0 ? 1 : 0; }

// Shared access that goes on while the window is not in front.
constexpr int32_t kCooperativeLevel = DISCL_NONEXCLUSIVE | DISCL_BACKGROUND;
struct AxisProperty {
  const char* name;
  int32_t data;
};
// Dead zone 10 % and saturation 95 % of the travel from the centre, for X and for Y.
constexpr AxisProperty kAxisProperties[] = {{"DIPROP_DEADZONE", 1000}, {"DIPROP_SATURATION", 9500}};
// The runtime's "Object variable not set": a step on a device that was never made.
constexpr int32_t kErrorNoObject = 91;

// Runs one set-up step; a step that fails is skipped.
template <typename Step>
void Try(Step step) {
  try {
    step();
  } catch (const PlatformError&) {
  }
}

DirectInputDevice& Existing(DirectInputDevice* device) {
  if (device == nullptr) throw PlatformError("Object variable not set", kErrorNoObject);
  return *device;
}

int16_t ToInt16(int32_t value) {
  if (value < INT16_MIN || value > INT16_MAX) throw PlatformError("Overflow", kErrorOverflow);
  return static_cast<int16_t>(value);
}

}  // namespace

Input::Input(Host& host) : host_(host) {}

void Input::InitInput() {
  DeviceCount = 0;
  directX_ = std::make_unique<DirectX7>(host_.Input());
  directInput_ = directX_->DirectInputCreate();
  KeyboardDevice = directInput_->CreateDevice(kGuidSysKeyboard);
  KeyboardDevice->SetCommonDataFormat(DIFORMAT_KEYBOARD);
  KeyboardDevice->SetCooperativeLevel(kCooperativeLevel);
  KeyboardDevice->Acquire();
  directInputEnumDevices_ = directInput_->GetDIDevices(DIDEVTYPE_JOYSTICK, DIEDFL_ATTACHEDONLY);
  if (directInputEnumDevices_.GetCount() == 0) return;
  DeviceCount = static_cast<int16_t>(directInputEnumDevices_.GetCount());
  JoystickEvent = directX_->CreateEvent();
}

void Input::SetUpJoystick(int16_t i) {
  // A fourth or later joystick has no row: its entry stays empty, so it is left out altogether
  // instead of ending the program at its first notification.
  if (i < 1 || i > kJoysticksWithRows) return;
  JoystickDevices[i].reset();
  Try([&] { JoystickDevices[i] = directInput_->CreateDevice(directInputEnumDevices_.GetItem(i).GetGuidInstance()); });
  DirectInputDevice* device = JoystickDevices[i].get();
  Try([&] { Existing(device).SetCommonDataFormat(DIFORMAT_JOYSTICK); });
  Try([&] { Existing(device).SetCooperativeLevel(kCooperativeLevel); });
  Try([&] { FindAxes(device); });
  Try([&] { Existing(device).SetEventNotification(JoystickEvent); });
  for (const AxisProperty& property : kAxisProperties) {
    for (const int32_t axis : {DIJOFS_X, DIJOFS_Y}) {
      Try([&] { Existing(device).SetProperty(property.name, DIPROPLONG{20, axis, DIPH_BYOFFSET, property.data}); });
    }
  }
  Try([&] { SetAxisRange(i); });
  Try([&] { Existing(device).Acquire(); });
}

void Input::AttachJoystick() {
  if (directInput_ == nullptr || DeviceCount >= kJoysticksWithRows) return;
  const DirectInputEnumDevices attached = directInput_->GetDIDevices(DIDEVTYPE_JOYSTICK, DIEDFL_ATTACHEDONLY);
  for (int32_t k = 1; k <= attached.GetCount() && DeviceCount < kJoysticksWithRows; ++k) {
    const DirectInputDeviceInstance& joystick = attached.GetItem(k);
    bool known = false;
    for (int32_t e = 1; e <= directInputEnumDevices_.GetCount(); ++e) {
      known = known || directInputEnumDevices_.GetItem(e).GetGuidInstance() == joystick.GetGuidInstance();
    }
    if (known) continue;
    // The list by entry grows by the new joystick, so that its set-up takes it as entry i, and the
    // event is made as start-up makes it once there is a joystick.
    std::vector<DirectInputDeviceInstance> byEntry;
    for (int32_t e = 1; e <= directInputEnumDevices_.GetCount(); ++e)
      byEntry.push_back(directInputEnumDevices_.GetItem(e));
    byEntry.push_back(joystick);
    directInputEnumDevices_ = DirectInputEnumDevices(std::move(byEntry));
    if (JoystickEvent == 0) JoystickEvent = directX_->CreateEvent();
    DeviceCount = static_cast<int16_t>(directInputEnumDevices_.GetCount());
    SetUpJoystick(DeviceCount);
  }
}

void Input::FindAxes(DirectInputDevice* device) {
  for (int16_t& flag : AxisPresent) flag = 0;
  const DirectInputEnumDeviceObjects axes = Existing(device).GetDeviceObjectsEnum(DIDFT_AXIS);
  for (int32_t j = 1; j <= axes.GetCount(); ++j) {
    const int32_t offset = axes.GetItem(j).GetOfs();
    if (offset == DIJOFS_X) AxisPresent[1] = -1;
    if (offset == DIJOFS_Y) AxisPresent[2] = -1;
  }
}

void Input::SetAxisRange(int16_t i) {
  Existing(JoystickDevices[i].get()).SetProperty("DIPROP_RANGE", DIPROPRANGE{24, 0, DIPH_DEVICE, -1, 1});
}

void Input::PollJoysticks() {
  const int16_t count = DeviceCount;
  for (int16_t i = 1; i <= count && i < kJoystickEntries; ++i) {
    // An empty entry (a joystick that could not be set up) has nothing to poll.
    if (JoystickDevices[i]) JoystickDevices[i]->Poll();
  }
}

void Input::HandleJoystickEvent(int32_t /*eventId*/, int16_t i) {
  if (i < 1 || i > kJoysticksWithRows) return;  // no row, never set up
  DirectInputDevice* device = JoystickDevices[i].get();
  if (device == nullptr) return;
  int32_t failure = 0;
  try {
    device->GetDeviceStateJoystick(JoystickState);
  } catch (const PlatformError& error) {
    failure = error.Number();
  }
  if (failure == DIERR_NOTACQUIRED || failure == DIERR_INPUTLOST) {
    Try([&] { device->Acquire(); });
    return;
  }
  // Any other failed read is ignored: the copy takes whatever the last good read of any joystick
  // left in JoystickState. Deliberate.
  int16_t* row = InputState[i + 2];
  try {
    if (AxisPresent[1] != 0) row[AxisX] = ToInt16(JoystickState.lX);
    if (AxisPresent[2] != 0) row[AxisY] = ToInt16(JoystickState.lY);
    for (int b = 0; b < 3; ++b) row[Button1 + b] = JoystickState.rgbButtons[b] == 0 ? 0 : -1;
  } catch (const PlatformError& error) {
    const std::string text = std::string(error.what()) + " : " + std::to_string(error.Number());
    host_.WriteError(std::string(kAppTitle) + ": " + text);
    host_.ShowMessageBox(text, kAppTitle);
    host_.EndProcess(1);
  }
}

void Input::ReadKeyboard() {
  uint8_t keys[256] = {};
  if (KeyboardDevice) {
    KeyboardDevice->GetDeviceStateKeyboard(keys);
  } else {
    // Only a screen run on its own, without start-up, reads the keyboard before it is set up.
    host_.Input().GetKeyboardState(keys);
  }
  for (const MappingStep& step : kMapping) {
    if (!step.isAxis) {
      const ButtonStep& b = step.button;
      const uint8_t byte = keys[b.key];
      if (byte != PreviousKeys[b.device][b.column]) {
        InputState[b.device][b.control] = byte;
        PreviousKeys[b.device][b.column] = byte;
      }
    } else {
      const AxisStep& a = step.axis;
      const uint8_t plus = keys[a.plusKey];
      const uint8_t minus = keys[a.minusKey];
      if (plus != PreviousKeys[a.device][a.plusColumn] || minus != PreviousKeys[a.device][a.minusColumn]) {
        InputState[a.device][a.control] = static_cast<int16_t>(Sgn(plus) - Sgn(minus));
        PreviousKeys[a.device][a.minusColumn] = minus;
        PreviousKeys[a.device][a.plusColumn] = plus;
      }
    }
  }
  if ((keys[DIK_LMENU] & keys[DIK_F4]) != 0) {
    host_.CloseMainWindow();
    host_.PumpMessages();
    host_.EndProcess(0);
  }
}

}  // namespace zepa
