// Raw keyboard and joystick access of a host. The hosts only report what the hardware does; the
// input code (src/input) shapes the axes, keeps track of acquisition and decides what a failure
// means, so that both hosts behave alike.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace zepa {

// Axis slots of a joystick: X, Y, Z, the three rotations and the two sliders.
inline constexpr int kJoystickAxisSlots = 8;
inline constexpr int kJoystickPovs = 4;
inline constexpr int kJoystickButtons = 32;
// Raw axis travel as every host reports it.
inline constexpr int32_t kRawAxisMin = -32768;
inline constexpr int32_t kRawAxisMax = 32767;
// A point-of-view hat in its centre position.
inline constexpr int32_t kPovCentred = -1;

// How a joystick operation ended. The input code tells these three failures apart and no others.
enum class DeviceStatus : uint8_t { kOk, kNotAcquired, kInputLost, kFailed };

// The steps of setting a joystick up and reading it that a device may refuse.
enum class JoystickStep : uint8_t { kOpen, kFindAxes, kNotify, kDeadZone, kSaturation, kRange, kAcquire, kRead };
inline constexpr size_t kJoystickSteps = 8;

// One joystick as the host knows it.
struct HostJoystick {
  // The host's number for it, fixed for the whole run (also while it is unplugged).
  int slot = 0;
  std::string productName;
  // The axis slots it has, in ascending order.
  std::vector<int> axisSlots;
  // Hat 0 steers like the stick (doubles as X and Y): a game pad's d-pad, a plain joystick's hat.
  bool dpadMovesStick = false;

  bool HasAxis(int axisSlot) const {
    for (const int a : axisSlots) {
      if (a == axisSlot) return true;
    }
    return false;
  }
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
  // delivered by the next pump through TakeJoystickSignal. Virtual only so that a decorator can
  // pass them on; every host keeps the latch below.
  virtual int32_t CreateJoystickEvent() { return ++eventsCreated_; }
  virtual void SetJoystickNotification(int slot, int32_t eventId);  // eventId 0: stop notifying
  virtual void SignalJoystickEvent(int32_t eventId) {
    if (eventId != 0) signalled_ = eventId;
  }
  // True (and the event's id) when it is signalled; clears the signal.
  virtual bool TakeJoystickSignal(int32_t& eventId) {
    eventId = signalled_;
    signalled_ = 0;
    return eventId != 0;
  }

  // The event joystick `slot` notifies, 0 for none.
  int32_t NotificationOf(int slot) const {
    return slot >= 0 && static_cast<size_t>(slot) < notifications_.size() ? notifications_[static_cast<size_t>(slot)]
                                                                          : 0;
  }
  int EventsCreated() const { return eventsCreated_; }

 protected:
  // Signals the event joystick `slot` notifies, if any.
  void Announce(int slot) { SignalJoystickEvent(NotificationOf(slot)); }

 private:
  std::vector<int32_t> notifications_;  // by slot
  int32_t eventsCreated_ = 0;
  int32_t signalled_ = 0;
};

inline void HostInput::SetJoystickNotification(int slot, int32_t eventId) {
  if (slot < 0) return;
  if (static_cast<size_t>(slot) >= notifications_.size()) notifications_.resize(static_cast<size_t>(slot) + 1);
  notifications_[static_cast<size_t>(slot)] = eventId;
}

// Scripted refusals of a joystick's steps, for the tests of the input code's failure paths. Real
// devices refuse nothing, so the SDL host does not offer it; the headless host does, and the
// recording and replaying hosts pass refusals on, since a session holds what each step was told.
class JoystickRefusals {
 public:
  virtual DeviceStatus Refusal(int slot, JoystickStep step) = 0;

 protected:
  ~JoystickRefusals() = default;
};

// What a host's input says to one step: its scripted refusal when it offers them, else accepted.
inline DeviceStatus RefusalOf(HostInput& input, int slot, JoystickStep step) {
  JoystickRefusals* refusals = dynamic_cast<JoystickRefusals*>(&input);
  return refusals != nullptr ? refusals->Refusal(slot, step) : DeviceStatus::kOk;
}

}  // namespace zepa
