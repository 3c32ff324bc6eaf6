// Joystick axes shaped over the host's raw reads, acquisition, polling and reads.
#include "input/joystick.h"

#include <algorithm>
#include <cmath>

namespace zepa {

namespace {

// The direction of a hat: -1, 0 or +1 for x (right) and y (down).
std::array<int, 2> DirectionOf(int32_t pov) {
  // Eight sectors of 45 degrees each, centred on up, up-right, right, ...
  static constexpr std::array<int, 2> kSectors[8] = {{0, -1}, {1, -1}, {1, 0},  {1, 1},
                                                     {0, 1},  {-1, 1}, {-1, 0}, {-1, -1}};
  if (pov < 0 || (pov & 0xFFFF) == 0xFFFF) return {0, 0};
  return kSectors[((pov % 36000) + 2250) / 4500 % 8];
}

}  // namespace

double AxisTravel(int32_t raw) {
  const int32_t clamped = std::clamp(raw, kRawAxisMin, kRawAxisMax);
  // The raw travel is one step longer below the centre than above it; both ends count as full.
  const double end = clamped >= 0 ? kRawAxisMax : -static_cast<double>(kRawAxisMin);
  return std::abs(clamped) / end * kAxisTravelUnits;
}

int32_t ScaleAxis(int32_t raw, const AxisShape& s) {
  const double travel = AxisTravel(raw);
  double reach = 0.0;  // 0 at the centre of the range, 1 at its end
  if (travel <= s.deadZone) {
    reach = 0.0;
  } else if (travel >= s.saturation) {
    reach = 1.0;
  } else {
    reach = (travel - s.deadZone) / (s.saturation - s.deadZone);
  }
  if (reach == 0.0) {
    // Nearest to the centre, halves to even: the rounding of every conversion the game does not
    // round down.
    const double centre = (static_cast<double>(s.min) + s.max) / 2.0;
    const double rounded = centre - std::floor(centre) == 0.5 ? 2.0 * std::round(centre / 2.0) : std::round(centre);
    return static_cast<int32_t>(rounded);
  }
  // Out of the dead zone every value of the range gets an equal share of the way from one end to
  // the other. On the game's -1..+1 that is a third each: a stick reads +-1 from a third of its
  // live travel, a clear push rather than more than half of it.
  const double values = static_cast<double>(s.max) - s.min + 1.0;
  const double position = ((raw < 0 ? -reach : reach) + 1.0) / 2.0;  // 0 at one end, 1 at the other
  const double band = std::min(std::floor(position * values), values - 1.0);
  return static_cast<int32_t>(s.min + band);
}

void JoystickDevice::SetNotification(HostInput& host, int32_t eventId) {
  eventId_ = eventId;
  host.SetJoystickNotification(joystick_.slot, eventId);
}

DeviceStatus JoystickDevice::Acquire(HostInput& host) {
  if (!Accepts(host, JoystickStep::kAcquire)) return DeviceStatus::kFailed;
  if (!host.JoystickConnected(joystick_.slot)) return DeviceStatus::kInputLost;
  if (acquired_) return DeviceStatus::kOk;
  acquired_ = true;
  host.SignalJoystickEvent(eventId_);
  return DeviceStatus::kOk;
}

void JoystickDevice::Poll(HostInput& host) {
  if (!acquired_) return;
  HostJoystickReading reading;
  if (!host.ReadJoystick(joystick_.slot, reading)) return;  // the unplugging signals by itself
  if (reading == lastSeen_) return;
  lastSeen_ = reading;
  host.SignalJoystickEvent(eventId_);
}

DeviceStatus JoystickDevice::Read(HostInput& host, JoystickRecord& state) {
  if (!acquired_) return DeviceStatus::kNotAcquired;
  if (const DeviceStatus refused = RefusalOf(host, joystick_.slot, JoystickStep::kRead); refused != DeviceStatus::kOk)
    return refused;
  HostJoystickReading reading;
  if (!host.ReadJoystick(joystick_.slot, reading)) {
    acquired_ = false;
    return DeviceStatus::kInputLost;
  }
  lastSeen_ = reading;
  const std::array<int, 2> dpad = DirectionOf(reading.povs[0]);
  int32_t* axes[2] = {&state.x, &state.y};
  for (int slot = 0; slot < 2; ++slot) {
    const AxisShape& shape = axes_[static_cast<size_t>(slot)];
    int32_t& value = *axes[slot];
    const int32_t raw = reading.axes[static_cast<size_t>(slot)];
    const int direction = dpad[static_cast<size_t>(slot)];
    value = 0;
    if (!joystick_.HasAxis(slot)) continue;
    value = ScaleAxis(raw, shape);
    // A game pad's d-pad steers like the stick, but a stick pushed out of its dead zone wins.
    if (joystick_.dpadMovesStick && direction != 0 && AxisTravel(raw) <= shape.deadZone)
      value = direction > 0 ? shape.max : shape.min;
  }
  for (size_t b = 0; b < state.buttons.size(); ++b) state.buttons[b] = reading.buttons[b] != 0 ? 0x80 : 0;
  return DeviceStatus::kOk;
}

void JoystickDevice::Feed(StateHash& h) const {
  h.I32(joystick_.slot);
  h.I32(static_cast<int32_t>(joystick_.axisSlots.size()));
  for (const int a : joystick_.axisSlots) h.I32(a);
  h.Bytes(joystick_.dpadMovesStick ? 1 : 0, 1);
  for (const AxisShape& a : axes_) zepa::Feed(h, a);
  h.I32(eventId_);
  h.Bytes(acquired_ ? 1 : 0, 1);
  zepa::Feed(h, lastSeen_);
}

}  // namespace zepa
