// Keyboard and joysticks of the real machine, read through SDL.
#pragma once

#include <SDL.h>

#include <array>
#include <cstdint>

#include "platform/host_input.h"

namespace zepa {

class SdlInput final : public HostInput {
 public:
  SdlInput() = default;
  SdlInput(const SdlInput&) = delete;
  SdlInput& operator=(const SdlInput&) = delete;

  void GetKeyboardState(uint8_t state[256]) override;
  bool TakeJoystickSignal(int32_t& eventId) override;

  // Every event the pump takes is offered here first.
  void HandleEvent(const SDL_Event& event);
};

}  // namespace zepa
