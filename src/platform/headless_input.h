// In-memory keyboard and joysticks for the headless host: tests hold keys and script joysticks
// (add, move, press, unplug and plug back, refuse operations of the device layer).
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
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

class HeadlessInput final : public HostInput {
 public:
  void GetKeyboardState(uint8_t state[256]) override;
  std::vector<HostJoystick> AttachedJoysticks() override;
  bool ReadJoystick(int slot, HostJoystickReading& reading) override;
  bool JoystickConnected(int slot) override;
  int32_t CreateJoystickEvent() override;
  void SetJoystickNotification(int slot, int32_t eventId) override;
  void SignalJoystickEvent(int32_t eventId) override;
  bool TakeJoystickSignal(int32_t& eventId) override;
  int32_t JoystickRefusal(int slot, std::string_view operation) override;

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
  // The joystick refuses a device-layer operation with this failure number; 0 lifts the refusal.
  void Refuse(int slot, const std::string& operation, int32_t number);

  // --- What a test observes ---
  int JoystickReads(int slot) const { return joysticks_.at(static_cast<size_t>(slot)).reads; }
  int32_t NotificationOf(int slot) const { return joysticks_.at(static_cast<size_t>(slot)).eventId; }
  int EventsCreated() const { return eventsCreated_; }
  bool Signalled() const { return signalled_ != 0; }

 private:
  struct Joystick {
    HeadlessJoystickSpec model;
    HostJoystickReading reading;
    bool connected = true;
    int32_t eventId = 0;
    int reads = 0;
    std::map<std::string, int32_t, std::less<>> refusals;
  };

  Joystick& At(int slot) { return joysticks_.at(static_cast<size_t>(slot)); }
  void Announce(const Joystick& joystick);

  std::array<uint8_t, 256> keys_{};
  std::array<uint8_t, 256> tapped_{};
  std::vector<Joystick> joysticks_;
  int eventsCreated_ = 0;
  int32_t signalled_ = 0;
};

}  // namespace zepa
