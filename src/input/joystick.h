// One joystick as the input code sees it: its axes shaped by dead zone, saturation and range over
// the host's raw reads, acquisition, polling, and a read that fails the ways the rules tell apart.
#pragma once

#include <array>
#include <cstdint>

#include "core/state_hash.h"
#include "platform/host_input.h"

namespace zepa {

// What one axis is set to. Dead zone and saturation count ten-thousandths of the travel from the
// centre to either end; a new device reports 0..65535 until its range is set.
struct AxisShape {
  int32_t deadZone = 0;
  int32_t saturation = 10000;
  int32_t min = 0;
  int32_t max = 65535;
  bool operator==(const AxisShape&) const = default;
};
inline void Feed(StateHash& h, const AxisShape& a) {
  h.I32(a.deadZone);
  h.I32(a.saturation);
  h.I32(a.min);
  h.I32(a.max);
}

// A raw reading as the checksums see it: every axis, hat and button.
inline void Feed(StateHash& h, const HostJoystickReading& r) {
  for (const int32_t v : r.axes) h.I32(v);
  for (const int32_t v : r.povs) h.I32(v);
  for (const uint8_t v : r.buttons) h.Bytes(v, 1);
}

inline constexpr int32_t kAxisTravelUnits = 10000;

// Where a raw position lies, in ten-thousandths of the travel from the centre (0..10000).
double AxisTravel(int32_t raw);
// A raw position as the axis reports it: the centre of the range (rounded halves to even) within
// the dead zone, the end of the range from the saturation on, and in between the way from one end
// to the other cut into equal bands, one for each value of the range.
int32_t ScaleAxis(int32_t raw, const AxisShape& shape);

// The part of a joystick's state the game copies from.
struct JoystickRecord {
  int32_t x = 0;
  int32_t y = 0;
  std::array<uint8_t, kJoystickButtons> buttons{};  // 0x80 while down
};

class JoystickDevice {
 public:
  explicit JoystickDevice(HostJoystick joystick) : joystick_(std::move(joystick)) {}

  const HostJoystick& Info() const { return joystick_; }
  // X is axis slot 0, Y slot 1.
  AxisShape& Axis(int axisSlot) { return axes_[static_cast<size_t>(axisSlot)]; }
  const AxisShape& Axis(int axisSlot) const { return axes_[static_cast<size_t>(axisSlot)]; }

  // Whether the joystick goes along with one step of its set-up.
  bool Accepts(HostInput& host, JoystickStep step) const {
    return RefusalOf(host, joystick_.slot, step) == DeviceStatus::kOk;
  }
  void SetNotification(HostInput& host, int32_t eventId);
  // Fails with kInputLost while the joystick is unplugged. A joystick that notifies signals its
  // event when it becomes acquired, so that its state is read at once.
  DeviceStatus Acquire(HostInput& host);
  // Signals the event only for a change that nothing announced; never fails.
  void Poll(HostInput& host);
  // kNotAcquired before Acquire; kInputLost (leaving the joystick unacquired) when it was
  // unplugged. A failed read leaves `state` as it was.
  DeviceStatus Read(HostInput& host, JoystickRecord& state);

  bool Acquired() const { return acquired_; }

  // Everything that shapes what the joystick gives the game, for the input table's checksum: the
  // axes it has and how they are set, the d-pad, its event, whether it is acquired, and the last
  // good read, which a failed read hands on. Its product name only labels it.
  void Feed(StateHash& h) const;

 private:
  HostJoystick joystick_;
  std::array<AxisShape, 2> axes_{};
  int32_t eventId_ = 0;
  bool acquired_ = false;
  HostJoystickReading lastSeen_;
};

}  // namespace zepa
