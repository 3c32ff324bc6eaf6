// In-memory keyboard and joysticks for the headless host.
#include "platform/headless_input.h"

#include <algorithm>

#include "platform/direct_input_keys.h"

namespace zepa {

// Keeps key and joystick state that setters change and the reading methods report. A press is
// latched in tapped_ until the next keyboard read, which merges it with the held keys and clears
// it. Joystick changes go through Announce into a single pending signal, which TakeJoystickSignal
// hands over once. Slots are indexes into joysticks_, checked by At, which throws when one is out
// of range.
void HeadlessInput::GetKeyboardState(uint8_t state[256]) {
  for (size_t k = 0; k < keys_.size(); ++k) state[k] = static_cast<uint8_t>(keys_[k] | tapped_[k]);
  tapped_.fill(0);
}

void HeadlessInput::SetKey(uint8_t keyCode, bool down) {
  // Must run before keys_ changes, since a modifier's release is latched only if it was down. Down
  // then up between two reads gives 0x80 once, then 0.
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
    if (!j.connected) continue;
    HostJoystick info;
    info.slot = static_cast<int>(slot);
    info.instanceGuid = "{HEADLESS-JOYSTICK-" + std::to_string(slot + 1) + "}";
    info.productName = j.model.productName;
    info.axisSlots = j.model.axisSlots;
    // A model may list its axes in any order, while HostJoystick promises ascending: {5, 0, 1}
    // becomes {0, 1, 5}.
    std::sort(info.axisSlots.begin(), info.axisSlots.end());
    info.dpadMovesStick = j.model.dpadMovesStick;
    attached.push_back(std::move(info));
  }
  return attached;
}

bool HeadlessInput::ReadJoystick(int slot, HostJoystickReading& reading) {
  Joystick& j = At(slot);
  // Counted before the connection check, so failed reads of an unplugged joystick count too.
  ++j.reads;
  if (!j.connected) return false;
  reading = j.reading;
  return true;
}

bool HeadlessInput::JoystickConnected(int slot) { return At(slot).connected; }

int32_t HeadlessInput::CreateJoystickEvent() { return ++eventsCreated_; }

void HeadlessInput::SetJoystickNotification(int slot, int32_t eventId) { At(slot).eventId = eventId; }

void HeadlessInput::SignalJoystickEvent(int32_t eventId) {
  // Id 0 means no notification and must not wipe a pending signal. A second signal before the
  // pickup replaces the first.
  if (eventId != 0) signalled_ = eventId;
}

bool HeadlessInput::TakeJoystickSignal(int32_t& eventId) {
  eventId = signalled_;
  signalled_ = 0;
  return eventId != 0;
}

int32_t HeadlessInput::JoystickRefusal(int slot, std::string_view operation) {
  const auto& refusals = At(slot).refusals;
  const auto found = refusals.find(operation);
  return found == refusals.end() ? 0 : found->second;
}

int HeadlessInput::AddJoystick(HeadlessJoystickSpec model) {
  Joystick j;
  j.model = std::move(model);
  joysticks_.push_back(std::move(j));
  return static_cast<int>(joysticks_.size()) - 1;
}

void HeadlessInput::Announce(const Joystick& joystick) { SignalJoystickEvent(joystick.eventId); }

void HeadlessInput::SetAxis(int slot, int axisSlot, int32_t raw) {
  Joystick& j = At(slot);
  // Out-of-range values are clamped, so 40000 is stored as 32767; a bad axis slot throws.
  j.reading.axes.at(static_cast<size_t>(axisSlot)) = std::clamp(raw, kRawAxisMin, kRawAxisMax);
  if (j.model.announcesChanges) Announce(j);
}

void HeadlessInput::SetButton(int slot, int button, bool down) {
  Joystick& j = At(slot);
  j.reading.buttons.at(static_cast<size_t>(button)) = down ? 1 : 0;
  if (j.model.announcesChanges) Announce(j);
}

void HeadlessInput::SetPov(int slot, int pov, int32_t value) {
  Joystick& j = At(slot);
  j.reading.povs.at(static_cast<size_t>(pov)) = value;
  if (j.model.announcesChanges) Announce(j);
}

// Announces even when the model does not announce its changes. The last reading is kept and is
// reported again after Replug.
void HeadlessInput::Unplug(int slot) {
  Joystick& j = At(slot);
  j.connected = false;
  Announce(j);
}

void HeadlessInput::Replug(int slot) {
  Joystick& j = At(slot);
  j.connected = true;
  Announce(j);
}

void HeadlessInput::Refuse(int slot, const std::string& operation, int32_t number) {
  auto& refusals = At(slot).refusals;
  // Erasing makes JoystickRefusal find nothing and answer 0, the same as never refused.
  if (number == 0) {
    refusals.erase(operation);
  } else {
    refusals[operation] = number;
  }
}

}  // namespace zepa
