// Raw keyboard and joystick access of a host. The device layer that the input code calls is built
// on top of it.
#pragma once

#include <cstdint>

namespace zepa {

class HostInput {
 public:
  virtual ~HostInput() = default;

  // 256 state bytes indexed by DirectInput key code: 0x80 while the key is down, else 0.
  virtual void GetKeyboardState(uint8_t state[256]) = 0;

  // The joystick notification event: once created, a joystick whose state changed makes the next
  // pump report it. True (and the event's id) when it is signalled; clears the signal.
  virtual bool TakeJoystickSignal(int32_t& eventId) = 0;
};

}  // namespace zepa
