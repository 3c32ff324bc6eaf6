// In-memory keyboard and joysticks for the headless host: tests set keys directly.
#pragma once

#include <array>
#include <cstdint>

#include "platform/host_input.h"

namespace zepa {

class HeadlessInput final : public HostInput {
 public:
  void GetKeyboardState(uint8_t state[256]) override;
  bool TakeJoystickSignal(int32_t& eventId) override;

  // Holds or releases a key, by DirectInput key code.
  void SetKey(uint8_t keyCode, bool down) { keys_[keyCode] = down ? 0x80 : 0; }
  void ReleaseAllKeys() { keys_.fill(0); }

 private:
  std::array<uint8_t, 256> keys_{};
};

}  // namespace zepa
