// In-memory keyboard and joysticks for the headless host.
#include "headless/headless_input.h"

#include <algorithm>

#include "core/direct_input_keys.h"

namespace zepa {

void HeadlessInput::GetKeyboardState(uint8_t state[256]) {
  // A key pressed and released between two reads has keys_ 0 but tapped_ 0x80, so this read still
  // reports it and the next one does not.
  for (size_t k = 0; k < keys_.size(); ++k) state[k] = static_cast<uint8_t>(keys_[k] | tapped_[k]);
  tapped_.fill(0);
}

void HeadlessInput::SetKey(uint8_t keyCode, bool down) {
  // This must come before keys_ is overwritten, since it needs the old state: releasing a held
  // modifier latches it, so it reads as down once more. Other keys latch only on a press.
  if (down || (IsModifierKey(keyCode) && keys_[keyCode] != 0)) tapped_[keyCode] = 0x80;
  keys_[keyCode] = down ? 0x80 : 0;
}

void HeadlessInput::ReleaseAllKeys() {
  keys_.fill(0);
  tapped_.fill(0);
}

std::vector<HostJoystick> HeadlessInput::AttachedJoysticks() {
  std::vector<HostJoystick> attached;
  for (size_t slot = 0; slot < joysticks_.size(); ++slot) {
    const Joystick& j = joysticks_[slot];
    // Skipped joysticks still use up their index, so the remaining ones keep their slot numbers.
    if (!j.connected) continue;
    HostJoystick info;
    info.slot = static_cast<int>(slot);
    info.productName = j.model.productName;
    info.axisSlots = j.model.axisSlots;
    std::sort(info.axisSlots.begin(), info.axisSlots.end());
    info.dpadMovesStick = j.model.dpadMovesStick;
    attached.push_back(std::move(info));
  }
  return attached;
}

bool HeadlessInput::ReadJoystick(int slot, HostJoystickReading& reading) {
  Joystick& j = At(slot);
  // Counted before the connection test, so failed reads count too. On failure the caller's reading
  // is left untouched.
  ++j.reads;
  if (!j.connected) return false;
  reading = j.reading;
  return true;
}

bool HeadlessInput::JoystickConnected(int slot) { return At(slot).connected; }

DeviceStatus HeadlessInput::Refusal(int slot, JoystickStep step) {
  return At(slot).refusals[static_cast<size_t>(step)];
}

int HeadlessInput::AddJoystick(HeadlessJoystickSpec model) {
  Joystick j;
  j.model = std::move(model);
  joysticks_.push_back(std::move(j));
  return static_cast<int>(joysticks_.size()) - 1;
}

void HeadlessInput::Changed(int slot) {
  if (At(slot).model.announcesChanges) Announce(slot);
}

void HeadlessInput::SetAxis(int slot, int axisSlot, int32_t raw) {
  Joystick& j = At(slot);
  // An axis slot outside the array throws from at() before anything is announced, while a raw
  // value out of range is clamped to the nearest limit.
  j.reading.axes.at(static_cast<size_t>(axisSlot)) = std::clamp(raw, kRawAxisMin, kRawAxisMax);
  Changed(slot);
}

void HeadlessInput::SetButton(int slot, int button, bool down) {
  Joystick& j = At(slot);
  j.reading.buttons.at(static_cast<size_t>(button)) = down ? 1 : 0;
  Changed(slot);
}

void HeadlessInput::SetPov(int slot, int pov, int32_t value) {
  Joystick& j = At(slot);
  j.reading.povs.at(static_cast<size_t>(pov)) = value;
  Changed(slot);
}

void HeadlessInput::Unplug(int slot) {
  // The state changes before the announcement, so whoever reacts to it finds the joystick gone.
  // Unlike Changed, this announces even for a model that keeps its changes quiet.
  At(slot).connected = false;
  Announce(slot);
}

void HeadlessInput::Replug(int slot) {
  At(slot).connected = true;
  Announce(slot);
}

void HeadlessInput::Refuse(int slot, JoystickStep step, DeviceStatus failure) {
  // The refusal stays in force for that step of this joystick until another call replaces it.
  At(slot).refusals[static_cast<size_t>(step)] = failure;
}

}  // namespace zepa
