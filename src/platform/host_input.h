// Raw keyboard and joystick access of a host. The device layer that the input code calls
// (platform/direct_input.h) is built on top of it: dead zones, ranges, acquisition and error codes
// live there, so that both hosts only report what the hardware does.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zepa {

// Axis slots of a joystick, in the order of the joystick state record: X, Y, Z, the three
// rotations and the two sliders.
inline constexpr int kJoystickAxisSlots = 8;
inline constexpr int kJoystickPovs = 4;
inline constexpr int kJoystickButtons = 32;
// Raw axis travel as every host reports it.
inline constexpr int32_t kRawAxisMin = -32768;
inline constexpr int32_t kRawAxisMax = 32767;
// A point-of-view hat in its centre position.
inline constexpr int32_t kPovCentred = -1;

// One joystick as the host knows it.
struct HostJoystick {
  // The host's number for it, fixed for the whole run (also while it is unplugged).
  int slot = 0;
  // Names this very device for the whole run; the same pad plugged back in keeps it.
  std::string instanceGuid;
  std::string productName;
  // The axis slots it has, in ascending order.
  std::vector<int> axisSlots;
  // A game pad whose d-pad should steer like its left stick (hat 0 doubles as X and Y).
  bool dpadMovesStick = false;
};

// One raw reading of a joystick.
struct HostJoystickReading {
  std::array<int32_t, kJoystickAxisSlots> axes{};  // kRawAxisMin..kRawAxisMax; 0 for absent axes
  std::array<int32_t, kJoystickPovs> povs{kPovCentred, kPovCentred, kPovCentred,
                                          kPovCentred};  // hundredths of a degree clockwise from up
  std::array<uint8_t, kJoystickButtons> buttons{};       // nonzero while down

  friend bool operator==(const HostJoystickReading&, const HostJoystickReading&) = default;
};

class HostInput {
 public:
  virtual ~HostInput() = default;

  // 256 state bytes indexed by DirectInput key code: 0x80 while the key is down, else 0. A key that
  // went down since the last call reads as down even when it is already up again, and a modifier
  // released since the last call reads as down once more: a quick tap, or a chord typed quickly
  // (Alt let go just after F4 went down), is not split between two reads.
  virtual void GetKeyboardState(uint8_t state[256]) = 0;

  // The joysticks attached now, in the host's order. Joysticks attached later are not opened until
  // the next call; the game asks at start-up, and again when the pump tells it that a new one was
  // plugged in (WindowEvents::JoystickAttached).
  virtual std::vector<HostJoystick> AttachedJoysticks() = 0;
  // False when the joystick is unplugged (the reading is then left alone).
  virtual bool ReadJoystick(int slot, HostJoystickReading& reading) = 0;
  virtual bool JoystickConnected(int slot) = 0;

  // The joystick notification event. Creating it gives its id (never 0). A joystick told to
  // notify it signals it whenever its state changes, is unplugged or comes back; a signal is
  // delivered by the next pump through TakeJoystickSignal.
  virtual int32_t CreateJoystickEvent() = 0;
  virtual void SetJoystickNotification(int slot, int32_t eventId) = 0;  // eventId 0: stop notifying
  virtual void SignalJoystickEvent(int32_t eventId) = 0;
  // True (and the event's id) when it is signalled; clears the signal.
  virtual bool TakeJoystickSignal(int32_t& eventId) = 0;

  // The failure number with which the joystick refuses an operation of the device layer
  // ("SetProperty DIPROP_RANGE", "Acquire", "GetDeviceStateJoystick", ...), 0 when it does not.
  // Real devices refuse nothing; scripted ones may.
  virtual int32_t JoystickRefusal(int /*slot*/, std::string_view /*operation*/) { return 0; }
};

}  // namespace zepa
