// Input set-up, the per-frame keyboard read and joystick poll, and the joystick notifications.
#include "input/input.h"

#include <algorithm>
#include <string>
#include <vector>

#include "core/platform_error.h"
#include "input/keyboard_codes.h"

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

// Dead zone 10 % and saturation 95 % of the travel from the centre, for X and for Y.
constexpr int32_t kDeadZone = 1000;
constexpr int32_t kSaturation = 9500;

int16_t ToInt16(int32_t value) {
  if (value < INT16_MIN || value > INT16_MAX) throw PlatformError("Overflow", kErrorOverflow);
  return static_cast<int16_t>(value);
}

}  // namespace

Input::Input(Host& host) : host_(host) {}

void Input::InitInput() {
  DeviceCount = 0;
  started_ = true;
  attached_ = host_.Input().AttachedJoysticks();
  if (attached_.empty()) return;
  DeviceCount = static_cast<int16_t>(attached_.size());
  JoystickEvent = host_.Input().CreateJoystickEvent();
}

// Every step that the joystick refuses is skipped, and the next one runs.
void Input::SetUpJoystick(int16_t i) {
  // A fourth or later joystick has no row: its entry stays empty, so it is left out altogether
  // instead of ending the program at its first notification.
  if (i < 1 || i > kJoysticksWithRows) return;
  HostInput& host = host_.Input();
  std::optional<JoystickDevice>& entry = JoystickDevices[i];
  entry.reset();
  if (static_cast<size_t>(i) <= attached_.size()) {
    const HostJoystick& listed = attached_[static_cast<size_t>(i) - 1];
    if (RefusalOf(host, listed.slot, JoystickStep::kOpen) == DeviceStatus::kOk) entry.emplace(listed);
  }
  FindAxes(entry ? &*entry : nullptr);
  if (!entry) return;
  if (entry->Accepts(host, JoystickStep::kNotify)) entry->SetNotification(host, JoystickEvent);
  for (const int axis : {0, 1}) {
    if (entry->Accepts(host, JoystickStep::kDeadZone)) entry->Axis(axis).deadZone = kDeadZone;
    if (entry->Accepts(host, JoystickStep::kSaturation)) entry->Axis(axis).saturation = kSaturation;
  }
  SetAxisRange(i);
  entry->Acquire(host);
}

void Input::AttachJoystick() {
  if (!started_ || DeviceCount >= kJoysticksWithRows) return;
  for (const HostJoystick& joystick : host_.Input().AttachedJoysticks()) {
    if (DeviceCount >= kJoysticksWithRows) break;
    // A host's slot stays a joystick's own for the whole run, unplugged or not.
    const bool known = std::any_of(attached_.begin(), attached_.end(),
                                   [&](const HostJoystick& listed) { return listed.slot == joystick.slot; });
    if (known) continue;
    // The list grows by the new joystick, so that its set-up takes it as entry i, and the event is
    // made as start-up makes it once there is a joystick.
    attached_.push_back(joystick);
    if (JoystickEvent == 0) JoystickEvent = host_.Input().CreateJoystickEvent();
    DeviceCount = static_cast<int16_t>(attached_.size());
    SetUpJoystick(DeviceCount);
  }
}

void Input::FindAxes(JoystickDevice* device) {
  for (int16_t& flag : AxisPresent) flag = 0;
  if (device == nullptr || !device->Accepts(host_.Input(), JoystickStep::kFindAxes)) return;
  if (device->Info().HasAxis(0)) AxisPresent[1] = -1;
  if (device->Info().HasAxis(1)) AxisPresent[2] = -1;
}

void Input::SetAxisRange(int16_t i) {
  JoystickDevice* device = JoystickDevices[i] ? &*JoystickDevices[i] : nullptr;
  if (device == nullptr || !device->Accepts(host_.Input(), JoystickStep::kRange)) return;
  for (const int axis : {0, 1}) {
    device->Axis(axis).min = -1;
    device->Axis(axis).max = 1;
  }
}

void Input::PollJoysticks() {
  const int16_t count = DeviceCount;
  for (int16_t i = 1; i <= count && i < kJoystickEntries; ++i) {
    // An empty entry (a joystick that could not be set up) has nothing to poll.
    if (JoystickDevices[i]) JoystickDevices[i]->Poll(host_.Input());
  }
}

void Input::HandleJoystickEvent(int32_t /*eventId*/, int16_t i) {
  if (i < 1 || i > kJoysticksWithRows) return;  // no row, never set up
  if (!JoystickDevices[i]) return;
  JoystickDevice& device = *JoystickDevices[i];
  const DeviceStatus read = device.Read(host_.Input(), JoystickState);
  if (read == DeviceStatus::kNotAcquired || read == DeviceStatus::kInputLost) {
    device.Acquire(host_.Input());
    return;
  }
  // Any other failed read is ignored: the copy takes whatever the last good read of any joystick
  // left in JoystickState. Deliberate.
  int16_t* row = InputState[i + 2];
  try {
    if (AxisPresent[1] != 0) row[AxisX] = ToInt16(JoystickState.x);
    if (AxisPresent[2] != 0) row[AxisY] = ToInt16(JoystickState.y);
    for (int b = 0; b < 3; ++b) row[Button1 + b] = JoystickState.buttons[static_cast<size_t>(b)] == 0 ? 0 : -1;
  } catch (const PlatformError& error) {
    const std::string text = std::string(error.what()) + " : " + std::to_string(error.Number());
    host_.WriteError("zepa: " + text);
    host_.ShowMessageBox(text, kAppTitle);
    host_.EndProcess(1);
  }
}

void Input::ReadKeyboard() {
  uint8_t keys[256] = {};
  host_.Input().GetKeyboardState(keys);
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

void Input::FeedWith(StateHash& h, const int16_t (&state)[kDeviceRows][kControls],
                     const int16_t (&previous)[kDeviceRows][kControls]) const {
  for (const auto& row : state) {
    for (const int16_t v : row) h.I16(v);
  }
  for (const int16_t v : PlayerDevice) h.I16(v);
  h.I16(DeviceCount);
  for (const auto& row : previous) {
    for (const int16_t v : row) h.I16(v);
  }
  h.I32(JoystickEvent);
  for (const int16_t v : AxisPresent) h.I16(v);
  // Only what the game copies from the last joystick read counts.
  h.I32(JoystickState.x);
  h.I32(JoystickState.y);
  for (int b = 0; b < 3; ++b) h.Bytes(JoystickState.buttons[static_cast<size_t>(b)], 1);
  for (const std::optional<JoystickDevice>& device : JoystickDevices) {
    h.Bytes(device.has_value() ? 1 : 0, 1);
    if (device) device->Feed(h);
  }
  // The joysticks known, in their order: a pad plugged in takes the entry after them.
  h.I32(static_cast<int32_t>(attached_.size()));
  for (const HostJoystick& joystick : attached_) h.I32(joystick.slot);
  h.Bytes(started_ ? 1 : 0, 1);
}

}  // namespace zepa
