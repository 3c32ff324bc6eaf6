// Keyboard and joysticks of the real machine.
#include "platform/sdl_input.h"

#include <algorithm>

namespace zepa {

void SdlInput::GetKeyboardState(uint8_t state[256]) { std::fill_n(state, 256, uint8_t{0}); }

bool SdlInput::TakeJoystickSignal(int32_t& eventId) {
  eventId = 0;
  return false;
}

void SdlInput::HandleEvent(const SDL_Event& /*event*/) {}

}  // namespace zepa
