// In-memory keyboard and joysticks for the headless host: tests hold keys and script joysticks
// (add, move, press, unplug and plug back, refuse steps of their set-up and reads).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/host_input.h"

namespace zepa {

struct HeadlessJoystickSpec {
  std::string productName = "Headless joystick";
  std::vector<int> axisSlots = {0, 1};  // X and Y
  bool dpadMovesStick = false;          // a game pad: hat 0 steers like the left stick
  // A joystick that does not announce its changes is noticed only by a poll.
  bool announcesChanges = true;
};

class HeadlessInput final : public HostInput, public JoystickRefusals {
 public:
  void GetKeyboardState(uint8_t state[256]) override;
  std::vector<HostJoystick> AttachedJoysticks() override;
  bool ReadJoystick(int slot, HostJoystickReading& reading) override;
  bool JoystickConnected(int slot) override;
  DeviceStatus Refusal(int slot, JoystickStep step) override;

  // --- Keyboard ---
  // Holds or releases a key, by DirectInput key code. Taps and modifiers are latched as on the real
  // keyboard (see HostInput::GetKeyboardState).
  void SetKey(uint8_t keyCode, bool down);
  // Releases every key and forgets presses not yet read.
  void ReleaseAllKeys();

  // --- Joysticks ---
  // Plugs in a joystick; returns its slot (0 for the first).
  int AddJoystick(HeadlessJoystickSpec model = {});
  // Raw values: axes kRawAxisMin..kRawAxisMax, hats in hundredths of a degree or kPovCentred.
  void SetAxis(int slot, int axisSlot, int32_t raw);
  void SetButton(int slot, int button, bool down);
  void SetPov(int slot, int pov, int32_t value);
  void Unplug(int slot);
  void Replug(int slot);
  // The joystick refuses a step with this failure; DeviceStatus::kOk lifts the refusal.
  void Refuse(int slot, JoystickStep step, DeviceStatus failure = DeviceStatus::kFailed);

  // --- What a test observes ---
  int JoystickReads(int slot) const { return joysticks_.at(static_cast<size_t>(slot)).reads; }

 private:
  struct Joystick {
    HeadlessJoystickSpec model;
    HostJoystickReading reading;
    bool connected = true;
    int reads = 0;
    std::array<DeviceStatus, kJoystickSteps> refusals{};  // by JoystickStep
  };

  Joystick& At(int slot) { return joysticks_.at(static_cast<size_t>(slot)); }
  void Changed(int slot);

  std::array<uint8_t, 256> keys_{};
  std::array<uint8_t, 256> tapped_{};
  std::vector<Joystick> joysticks_;
};

}  // namespace zepa
