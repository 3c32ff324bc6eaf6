// In-memory keyboard and joysticks for the headless host.
#include "platform/headless_input.h"

#include <algorithm>

namespace zepa {

void HeadlessInput::GetKeyboardState(uint8_t state[256]) { std::copy(keys_.begin(), keys_.end(), state); }

bool HeadlessInput::TakeJoystickSignal(int32_t& eventId) {
  eventId = 0;
  return false;
}

}  // namespace zepa
