// Input set-up, the per-frame keyboard read and joystick poll.
#include "input/input.h"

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

}  // namespace

Input::Input(Host& host) : host_(host) {}

void Input::InitInput() { DeviceCount = 0; }

void Input::SetUpJoystick(int16_t /*i*/) {}

void Input::PollJoysticks() {}

void Input::HandleJoystickEvent(int32_t /*eventId*/, int16_t /*i*/) {}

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

}  // namespace zepa
