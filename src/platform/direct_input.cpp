// Our own DirectInput over a host's raw keyboard and joysticks.
#include "platform/direct_input.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace zepa {

namespace {

constexpr int32_t kTravelUnits = 10000;  // dead zone and saturation count ten-thousandths

// The number picks the text, so the thrown PlatformError carries both the code and its DirectInput
// wording. Being noreturn lets a check end in Fail without a return value after it.
[[noreturn]] void Fail(int32_t number) { throw PlatformError(DirectInputErrorText(number), number); }

// Compares without regard to letter case. The four-iterator form of std::equal also compares
// lengths, so a prefix does not match. The casts to unsigned char are needed because std::tolower
// is undefined for negative char values.
bool SameGuid(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
  });
}

// Hands back a reference so that Fill can assign through it. A slot is the axis's byte offset
// divided by 4, so slot 5 stands for offset 20, lRz. A slot outside 0 to 6 lands on the second
// slider.
int32_t& AxisField(DIJOYSTATE& state, int slot) {
  switch (slot) {
    case 0:
      return state.lX;
    case 1:
      return state.lY;
    case 2:
      return state.lZ;
    case 3:
      return state.lRx;
    case 4:
      return state.lRy;
    case 5:
      return state.lRz;
    case 6:
      return state.rglSlider[0];
    default:
      return state.rglSlider[1];
  }
}

// The direction of a hat: -1, 0 or +1 for x (right) and y (down).
struct HatDirection {
  int x = 0;
  int y = 0;
};

HatDirection DirectionOf(int32_t pov) {
  // Eight sectors of 45 degrees each, centred on up, up-right, right, ...
  static constexpr HatDirection kSectors[8] = {{0, -1}, {1, -1}, {1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}};
  // A hat at rest is reported as -1 or with a low word of 0xFFFF; both give no direction.
  if (pov < 0 || (pov & 0xFFFF) == 0xFFFF) return {};
  // Adding half a sector centres each one on its direction: 4500 gives 6750 / 4500 = 1, up-right.
  // The last % 8 wraps the end of the circle back to up: 34000 gives 36250 / 4500 = 8, hence 0.
  return kSectors[((pov % 36000) + 2250) / 4500 % 8];
}

}  // namespace

// Distance from the centre without its sign, on the same 0 to 10000 scale as the dead zone and
// saturation. It stays a double so that comparisons with those two are made before any rounding.
double AxisTravel(int32_t raw) {
  const int32_t clamped = std::clamp(raw, kRawAxisMin, kRawAxisMax);
  // The raw travel is one step longer below the centre than above it; both ends count as full.
  const double end = clamped >= 0 ? kRawAxisMax : -static_cast<double>(kRawAxisMin);
  return std::abs(clamped) / end * kTravelUnits;
}

int32_t ScaleAxis(int32_t raw, const AxisProperties& p) {
  const double travel = AxisTravel(raw);
  double reach = 0.0;  // 0 at the centre of the range, 1 at its end
  // Testing the dead zone first keeps the division below sound: when the dead zone is at or above
  // the saturation, each travel falls into one of the first two branches, so the divisor is always
  // positive.
  if (travel <= p.deadZone) {
    reach = 0.0;
  } else if (travel >= p.saturation) {
    reach = 1.0;
  } else {
    reach = (travel - p.deadZone) / (p.saturation - p.deadZone);
  }
  // The centre is handled apart because the band formula would round an even count of values
  // upward: for 0..1 it would give 1, while halves to even gives 0.
  if (reach == 0.0) {
    // Nearest to the centre, halves to even: the rounding of every conversion the game does not
    // round down.
    const double centre = (static_cast<double>(p.min) + p.max) / 2.0;
    // Halving, rounding and doubling yields the even neighbour: for 0..255 the centre is 127.5,
    // and 2 * round(63.75) is 128.
    const double rounded = centre - std::floor(centre) == 0.5 ? 2.0 * std::round(centre / 2.0) : std::round(centre);
    return static_cast<int32_t>(rounded);
  }
  // Out of the dead zone every value of the range gets an equal share of the way from one end to
  // the other. On the game's -1..+1 that is a third each: a stick reads +-1 from a third of its
  // live travel, a clear push rather than more than half of it.
  const double values = static_cast<double>(p.max) - p.min + 1.0;
  // Worked example for -1..+1 with dead zone 2000 and saturation 10000: travel 6000 to the right
  // has reach 0.5 and position 0.75, so floor(2.25) = 2 and the result is +1. Travel 4000 has
  // position 0.625, floor(1.875) = 1, and the result is still 0.
  const double position = ((raw < 0 ? -reach : reach) + 1.0) / 2.0;  // 0 at one end, 1 at the other
  // At full positive travel the position is exactly 1 and the product equals the count of values,
  // one band past the end; the cap brings it back to p.max.
  const double band = std::min(std::floor(position * values), values - 1.0);
  return static_cast<int32_t>(p.min + band);
}

std::string DirectInputErrorText(int32_t number) {
  switch (number) {
    case DIERR_NOTACQUIRED:
      return "The operation cannot be performed unless the device is acquired.";
    case DIERR_INPUTLOST:
      return "Access to the input device has been lost. It must be re-acquired.";
    case DIERR_INVALIDPARAM:
      return "An invalid parameter was passed to the function, or the object was not in a state that permitted it.";
    case DIERR_OBJECTNOTFOUND:
      return "The requested object does not exist.";
    case DIERR_ACQUIRED:
      return "The operation cannot be performed while the device is acquired.";
    case DIERR_DEVICENOTREG:
      return "The device or device instance is not registered with DirectInput.";
    case DIERR_UNSUPPORTED:
      return "The function called is not supported at this time.";
    case DIERR_GENERIC:
      return "An undetermined error occurred inside the DirectInput subsystem.";
    default:
      return "Automation error";
  }
}

// --- DirectInput ---

DirectInputEnumDevices DirectInput::GetDIDevices(int32_t deviceType, int32_t flags) {
  if (deviceType != DIDEVTYPE_JOYSTICK) Fail(DIERR_UNSUPPORTED);
  if (flags != DIEDFL_ALLDEVICES && flags != DIEDFL_ATTACHEDONLY) Fail(DIERR_INVALIDPARAM);
  // The host lists only what is attached, so both flags give the same list.
  std::vector<HostJoystick> attached = host_.AttachedJoysticks();
  std::vector<DirectInputDeviceInstance> items;
  items.reserve(attached.size());
  for (const HostJoystick& joystick : attached) {
    items.emplace_back(joystick);
    // listed_ gathers the joysticks of successive calls and is not cleared here, so a GUID from an
    // earlier enumeration can still be passed to CreateDevice.
    const bool known = std::any_of(listed_.begin(), listed_.end(),
                                   [&](const HostJoystick& j) { return j.instanceGuid == joystick.instanceGuid; });
    if (!known) listed_.push_back(joystick);
  }
  return DirectInputEnumDevices(std::move(items));
}

// The keyboard can be created at once, but a joystick must first have been returned by
// GetDIDevices, since the lookup goes through listed_ and not through the host. An unknown GUID
// ends in DIERR_DEVICENOTREG.
std::unique_ptr<DirectInputDevice> DirectInput::CreateDevice(std::string_view guid) {
  if (SameGuid(guid, kGuidSysKeyboard)) {
    return std::make_unique<DirectInputDevice>(DirectInputDevice::Key{}, host_, DirectInputDevice::Kind::kKeyboard,
                                               HostJoystick{});
  }
  for (const HostJoystick& joystick : listed_) {
    if (!SameGuid(guid, joystick.instanceGuid)) continue;
    if (const int32_t refusal = host_.JoystickRefusal(joystick.slot, "CreateDevice"); refusal != 0) Fail(refusal);
    return std::make_unique<DirectInputDevice>(DirectInputDevice::Key{}, host_, DirectInputDevice::Kind::kJoystick,
                                               joystick);
  }
  Fail(DIERR_DEVICENOTREG);
}

// --- DirectInputDevice ---

DirectInputDevice::DirectInputDevice(Key /*key*/, HostInput& host, Kind kind, HostJoystick joystick)
    : host_(host), kind_(kind), joystick_(std::move(joystick)) {}

// Asks the host whether it turns the named operation down for this joystick; a nonzero answer is
// thrown as the error number. Keyboards are never asked about.
void DirectInputDevice::CheckRefusal(std::string_view operation) const {
  if (kind_ != Kind::kJoystick) return;
  if (const int32_t refusal = host_.JoystickRefusal(joystick_.slot, operation); refusal != 0) Fail(refusal);
}

void DirectInputDevice::RequireJoystick() const {
  if (kind_ != Kind::kJoystick) Fail(DIERR_UNSUPPORTED);
}

void DirectInputDevice::RequireNotAcquired() const {
  if (acquired_) Fail(DIERR_ACQUIRED);
}

// Must succeed before Acquire, which refuses while format_ is 0. Each kind of device accepts just
// its own format.
void DirectInputDevice::SetCommonDataFormat(int32_t format) {
  CheckRefusal("SetCommonDataFormat");
  RequireNotAcquired();
  const int32_t own = kind_ == Kind::kKeyboard ? DIFORMAT_KEYBOARD : DIFORMAT_JOYSTICK;
  if (format != own) Fail(DIERR_INVALIDPARAM);
  format_ = format;
}

void DirectInputDevice::SetCooperativeLevel(int32_t flags) {
  CheckRefusal("SetCooperativeLevel");
  RequireNotAcquired();
  const int32_t access = flags & (DISCL_EXCLUSIVE | DISCL_NONEXCLUSIVE);
  const int32_t focus = flags & (DISCL_FOREGROUND | DISCL_BACKGROUND);
  // Having both flags of a pair set equals neither single flag, so it fails here just as having
  // none does.
  const bool oneEach = (access == DISCL_EXCLUSIVE || access == DISCL_NONEXCLUSIVE) &&
                       (focus == DISCL_FOREGROUND || focus == DISCL_BACKGROUND);
  // The second test refuses bits outside the two pairs.
  if (!oneEach || (flags & ~(access | focus)) != 0) Fail(DIERR_INVALIDPARAM);
  cooperativeLevel_ = flags;
}

DirectInputEnumDeviceObjects DirectInputDevice::GetDeviceObjectsEnum(int32_t objectTypes) {
  CheckRefusal("GetDeviceObjectsEnum");
  if (objectTypes != DIDFT_AXIS) Fail(DIERR_UNSUPPORTED);
  std::vector<DirectInputDeviceObjectInstance> objects;
  // The offset made here is what a caller passes back as lObj with DIPH_BYOFFSET; AddressedAxes
  // divides it by 4 to recover the slot.
  for (const int slot : joystick_.axisSlots) objects.emplace_back(4 * slot);
  return DirectInputEnumDeviceObjects(std::move(objects));
}

void DirectInputDevice::SetEventNotification(int32_t eventHandle) {
  RequireJoystick();
  CheckRefusal("SetEventNotification");
  RequireNotAcquired();
  // A handle of 0 means no notification: Acquire and Poll then skip their signals.
  eventHandle_ = eventHandle;
  host_.SetJoystickNotification(joystick_.slot, eventHandle);
}

// Turns a property header into the slots it addresses: the whole device, with object 0, gives the
// joystick's full list, and an offset gives exactly one slot. Anything else throws.
std::vector<int> DirectInputDevice::AddressedAxes(int32_t size, int32_t expectedSize, int32_t object,
                                                  int32_t how) const {
  if (size != expectedSize) Fail(DIERR_INVALIDPARAM);
  if (how == DIPH_DEVICE) {
    if (object != 0) Fail(DIERR_INVALIDPARAM);
    return joystick_.axisSlots;
  }
  if (how != DIPH_BYOFFSET) Fail(DIERR_UNSUPPORTED);
  const auto& slots = joystick_.axisSlots;
  // The remainder test keeps an offset such as 6 from being taken for slot 1.
  if (object % 4 != 0 || std::find(slots.begin(), slots.end(), object / 4) == slots.end()) Fail(DIERR_OBJECTNOTFOUND);
  return {object / 4};
}

void DirectInputDevice::SetProperty(std::string_view name, const DIPROPLONG& value) {
  RequireJoystick();
  const bool deadZone = name == "DIPROP_DEADZONE";
  if (!deadZone && name != "DIPROP_SATURATION") Fail(DIERR_UNSUPPORTED);
  CheckRefusal(std::string("SetProperty ") + std::string(name));
  // The checks come before the first write, so a refused call leaves each axis as it was.
  const std::vector<int> axes = AddressedAxes(value.lSize, 20, value.lObj, value.lHow);
  if (value.lData < 0 || value.lData > kTravelUnits) Fail(DIERR_INVALIDPARAM);
  for (const int slot : axes) (deadZone ? axes_[slot].deadZone : axes_[slot].saturation) = value.lData;
}

void DirectInputDevice::SetProperty(std::string_view name, const DIPROPRANGE& value) {
  RequireJoystick();
  if (name != "DIPROP_RANGE") Fail(DIERR_UNSUPPORTED);
  CheckRefusal("SetProperty DIPROP_RANGE");
  const std::vector<int> axes = AddressedAxes(value.lSize, 24, value.lObj, value.lHow);
  // An empty or reversed range is refused, so ScaleAxis has at least two values to share out.
  if (value.lMin >= value.lMax) Fail(DIERR_INVALIDPARAM);
  for (const int slot : axes) {
    axes_[slot].min = value.lMin;
    axes_[slot].max = value.lMax;
  }
}

void DirectInputDevice::GetProperty(std::string_view name, DIPROPLONG& value) const {
  RequireJoystick();
  const bool deadZone = name == "DIPROP_DEADZONE";
  if (!deadZone && name != "DIPROP_SATURATION") Fail(DIERR_UNSUPPORTED);
  if (value.lHow != DIPH_BYOFFSET) Fail(DIERR_INVALIDPARAM);  // a device-wide value has no single answer
  // front() is valid because addressing by offset yields one slot or throws.
  const int slot = AddressedAxes(value.lSize, 20, value.lObj, value.lHow).front();
  value.lData = deadZone ? axes_[slot].deadZone : axes_[slot].saturation;
}

void DirectInputDevice::GetProperty(std::string_view name, DIPROPRANGE& value) const {
  RequireJoystick();
  if (name != "DIPROP_RANGE") Fail(DIERR_UNSUPPORTED);
  if (value.lHow != DIPH_BYOFFSET) Fail(DIERR_INVALIDPARAM);
  const int slot = AddressedAxes(value.lSize, 24, value.lObj, value.lHow).front();
  value.lMin = axes_[slot].min;
  value.lMax = axes_[slot].max;
}

void DirectInputDevice::Acquire() {
  CheckRefusal("Acquire");
  if (format_ == 0) Fail(DIERR_INVALIDPARAM);
  // Checked before the early return, so calling Acquire again on an unplugged joystick reports the
  // loss even if it still counts as acquired.
  if (kind_ == Kind::kJoystick && !host_.JoystickConnected(joystick_.slot)) Fail(DIERR_INPUTLOST);
  if (acquired_) return;
  acquired_ = true;
  // Signals once on the change to acquired, so that a waiter reads the starting state without
  // waiting for a movement.
  if (eventHandle_ != 0) host_.SignalJoystickEvent(eventHandle_);
}

// Signals when the reading differs from lastSeen_. GetDeviceStateJoystick updates lastSeen_ too,
// so a change the caller has already fetched is not signalled again. No error is thrown from here
// for a lost or unacquired device.
void DirectInputDevice::Poll() {
  if (kind_ != Kind::kJoystick || !acquired_) return;
  HostJoystickReading reading;
  if (!host_.ReadJoystick(joystick_.slot, reading)) return;  // the unplugging signals by itself
  if (reading == lastSeen_) return;
  lastSeen_ = reading;
  if (eventHandle_ != 0) host_.SignalJoystickEvent(eventHandle_);
}

void DirectInputDevice::GetDeviceStateKeyboard(uint8_t state[256]) {
  if (kind_ != Kind::kKeyboard || format_ != DIFORMAT_KEYBOARD) Fail(DIERR_INVALIDPARAM);
  if (!acquired_) Fail(DIERR_NOTACQUIRED);
  host_.GetKeyboardState(state);
}

void DirectInputDevice::GetDeviceStateJoystick(DIJOYSTATE& state) {
  if (kind_ != Kind::kJoystick || format_ != DIFORMAT_JOYSTICK) Fail(DIERR_INVALIDPARAM);
  if (!acquired_) Fail(DIERR_NOTACQUIRED);
  CheckRefusal("GetDeviceStateJoystick");
  HostJoystickReading reading;
  if (!host_.ReadJoystick(joystick_.slot, reading)) {
    // Once the loss is reported, later reads fail with DIERR_NOTACQUIRED until Acquire succeeds
    // again.
    acquired_ = false;
    Fail(DIERR_INPUTLOST);
  }
  lastSeen_ = reading;
  Fill(reading, state);
}

void DirectInputDevice::Fill(const HostJoystickReading& reading, DIJOYSTATE& state) const {
  // Clearing first leaves axes the joystick lacks at 0.
  state = DIJOYSTATE{};
  for (const int slot : joystick_.axisSlots) AxisField(state, slot) = ScaleAxis(reading.axes[slot], axes_[slot]);
  if (joystick_.dpadMovesStick) {
    // The d-pad steers like the stick, but a stick pushed out of its dead zone wins.
    const HatDirection dpad = DirectionOf(reading.povs[0]);
    const int directions[2] = {dpad.x, dpad.y};
    const auto& slots = joystick_.axisSlots;
    // Slots 0 and 1 are lX and lY, matching the order of directions. Each is decided apart, so the
    // stick can steer one axis while the d-pad steers the other.
    for (int slot = 0; slot < 2; ++slot) {
      const AxisProperties& p = axes_[slot];
      const bool present = std::find(slots.begin(), slots.end(), slot) != slots.end();
      // The same dead zone test as in ScaleAxis, so the d-pad replaces a value that would
      // otherwise be the centre.
      if (present && directions[slot] != 0 && AxisTravel(reading.axes[slot]) <= p.deadZone) {
        AxisField(state, slot) = directions[slot] > 0 ? p.max : p.min;
      }
    }
  }
  // The hats are passed on unchanged, even when the first one has also moved the stick.
  for (int i = 0; i < kJoystickPovs; ++i) state.rgdwPOV[i] = reading.povs[i];
  // DirectInput marks a pressed button by the high bit of its byte.
  for (int i = 0; i < kJoystickButtons; ++i) state.rgbButtons[i] = reading.buttons[i] != 0 ? 0x80 : 0;
}

}  // namespace zepa
