// Our own DirectInput: the root object, the device list, device objects with data formats,
// cooperative levels, axis properties, acquisition, polling, state reads and the notification
// event, under the names and with the error numbers the input code was written against. It is
// built over a host's raw keyboard and joysticks (platform/host_input.h); dead zone, saturation and
// range are applied here, so both hosts report alike.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/host_input.h"
#include "platform/platform_error.h"

namespace zepa {

// Failure numbers. A failing operation throws PlatformError with one of them and its description.
inline constexpr int32_t DIERR_NOTACQUIRED = static_cast<int32_t>(0x8007000Cu);
inline constexpr int32_t DIERR_INPUTLOST = static_cast<int32_t>(0x8007001Eu);
inline constexpr int32_t DIERR_INVALIDPARAM = static_cast<int32_t>(0x80070057u);
inline constexpr int32_t DIERR_OBJECTNOTFOUND = static_cast<int32_t>(0x80070002u);
inline constexpr int32_t DIERR_ACQUIRED = static_cast<int32_t>(0x800700AAu);
inline constexpr int32_t DIERR_DEVICENOTREG = static_cast<int32_t>(0x80040154u);
inline constexpr int32_t DIERR_UNSUPPORTED = static_cast<int32_t>(0x80004001u);
inline constexpr int32_t DIERR_GENERIC = static_cast<int32_t>(0x80004005u);

inline constexpr int32_t DIDEVTYPE_JOYSTICK = 4;
inline constexpr int32_t DIEDFL_ALLDEVICES = 0;
inline constexpr int32_t DIEDFL_ATTACHEDONLY = 1;
inline constexpr int32_t DIFORMAT_KEYBOARD = 1;
inline constexpr int32_t DIFORMAT_JOYSTICK = 3;
inline constexpr int32_t DISCL_EXCLUSIVE = 0x1;
inline constexpr int32_t DISCL_NONEXCLUSIVE = 0x2;
inline constexpr int32_t DISCL_FOREGROUND = 0x4;
inline constexpr int32_t DISCL_BACKGROUND = 0x8;
inline constexpr int32_t DIDFT_AXIS = 3;
inline constexpr int32_t DIJOFS_X = 0;
inline constexpr int32_t DIJOFS_Y = 4;
inline constexpr int32_t DIPH_DEVICE = 0;
inline constexpr int32_t DIPH_BYOFFSET = 1;

inline constexpr std::string_view kGuidSysKeyboard = "GUID_SysKeyBoard";

// A joystick's state in the DirectInput layout.
struct DIJOYSTATE {
  int32_t lX = 0;
  int32_t lY = 0;
  int32_t lZ = 0;
  int32_t lRx = 0;
  int32_t lRy = 0;
  int32_t lRz = 0;
  int32_t rglSlider[2]{};
  int32_t rgdwPOV[4]{};
  uint8_t rgbButtons[32]{};
};
static_assert(sizeof(DIJOYSTATE) == 80);

// Property records; sizes in bytes as the layout has them.
struct DIPROPLONG {
  int32_t lSize = 20;
  int32_t lObj = 0;
  int32_t lHow = 0;
  int32_t lData = 0;
};
struct DIPROPRANGE {
  int32_t lSize = 24;
  int32_t lObj = 0;
  int32_t lHow = 0;
  int32_t lMin = 0;
  int32_t lMax = 0;
};

// What one axis is set to. Dead zone and saturation count ten-thousandths of the travel from the
// centre to either end; a new device reports 0..65535, as DirectInput devices do.
struct AxisProperties {
  int32_t deadZone = 0;
  int32_t saturation = 10000;
  int32_t min = 0;
  int32_t max = 65535;
};

// Where a raw position lies, in ten-thousandths of the travel from the centre (0..10000).
double AxisTravel(int32_t raw);
// A raw position as the axis reports it: the centre of the range (rounded halves to even) within
// the dead zone, the end of the range from the saturation on, and in between the way from one end
// to the other cut into equal bands, one for each value of the range.
int32_t ScaleAxis(int32_t raw, const AxisProperties& properties);

std::string DirectInputErrorText(int32_t number);

class DirectInputDeviceInstance {
 public:
  explicit DirectInputDeviceInstance(HostJoystick joystick) : joystick_(std::move(joystick)) {}
  std::string GetGuidInstance() const { return joystick_.instanceGuid; }
  std::string GetProductName() const { return joystick_.productName; }

 private:
  HostJoystick joystick_;
};

// A list with 1-based items, as the device lists of DirectInput are.
template <typename Item>
class DirectInputList {
 public:
  DirectInputList() = default;
  explicit DirectInputList(std::vector<Item> items) : items_(std::move(items)) {}
  int32_t GetCount() const { return static_cast<int32_t>(items_.size()); }
  // Throws DIERR_INVALIDPARAM outside 1..GetCount().
  const Item& GetItem(int32_t index) const {
    if (index < 1 || index > GetCount())
      throw PlatformError(DirectInputErrorText(DIERR_INVALIDPARAM), DIERR_INVALIDPARAM);
    return items_[static_cast<size_t>(index - 1)];
  }

 private:
  std::vector<Item> items_;
};

using DirectInputEnumDevices = DirectInputList<DirectInputDeviceInstance>;

class DirectInputDeviceObjectInstance {
 public:
  explicit DirectInputDeviceObjectInstance(int32_t offset) : offset_(offset) {}
  int32_t GetOfs() const { return offset_; }

 private:
  int32_t offset_;
};

using DirectInputEnumDeviceObjects = DirectInputList<DirectInputDeviceObjectInstance>;

// The keyboard or one joystick. Every operation throws PlatformError when it fails.
class DirectInputDevice {
 public:
  enum class Kind { kKeyboard, kJoystick };
  // Only DirectInput makes devices.
  class Key {
    friend class DirectInput;
    Key() = default;
  };
  DirectInputDevice(Key key, HostInput& host, Kind kind, HostJoystick joystick);
  DirectInputDevice(const DirectInputDevice&) = delete;
  DirectInputDevice& operator=(const DirectInputDevice&) = delete;

  void SetCommonDataFormat(int32_t format);
  // Flags of the host's main window: one of exclusive / non-exclusive, one of foreground / background.
  void SetCooperativeLevel(int32_t flags);
  DirectInputEnumDeviceObjects GetDeviceObjectsEnum(int32_t objectTypes);
  void SetEventNotification(int32_t eventHandle);
  // "DIPROP_DEADZONE", "DIPROP_SATURATION" (long records) and "DIPROP_RANGE", by axis offset or for
  // the whole device.
  void SetProperty(std::string_view name, const DIPROPLONG& value);
  void SetProperty(std::string_view name, const DIPROPRANGE& value);
  void GetProperty(std::string_view name, DIPROPLONG& value) const;
  void GetProperty(std::string_view name, DIPROPRANGE& value) const;
  // Fails with DIERR_INPUTLOST while the joystick is unplugged. A joystick that notifies signals
  // its event when it is acquired, so that its state is read at once.
  void Acquire();
  // Every device of ours reports by itself, so a poll never fails: it only signals the event when
  // it finds a change that nothing announced.
  void Poll();
  void GetDeviceStateKeyboard(uint8_t state[256]);
  // Fails with DIERR_NOTACQUIRED before Acquire, and with DIERR_INPUTLOST (leaving the device
  // unacquired) when the joystick was unplugged. A failed read leaves `state` as it was.
  void GetDeviceStateJoystick(DIJOYSTATE& state);

  bool Acquired() const { return acquired_; }

 private:
  // Throws the failure with which the joystick refuses the operation, if it does.
  void CheckRefusal(std::string_view operation) const;
  void RequireJoystick() const;
  void RequireNotAcquired() const;
  // The axis slots a property record addresses; throws when it addresses none.
  std::vector<int> AddressedAxes(int32_t size, int32_t expectedSize, int32_t object, int32_t how) const;
  void Fill(const HostJoystickReading& reading, DIJOYSTATE& state) const;

  HostInput& host_;
  Kind kind_;
  HostJoystick joystick_;
  int32_t format_ = 0;
  int32_t cooperativeLevel_ = 0;
  int32_t eventHandle_ = 0;
  bool acquired_ = false;
  AxisProperties axes_[kJoystickAxisSlots];
  HostJoystickReading lastSeen_;
};

class DirectInput {
 public:
  explicit DirectInput(HostInput& host) : host_(host) {}

  // The joysticks attached now (DIDEVTYPE_JOYSTICK only).
  DirectInputEnumDevices GetDIDevices(int32_t deviceType, int32_t flags);
  // kGuidSysKeyboard, or the instance GUID of a listed joystick; DIERR_DEVICENOTREG otherwise.
  std::unique_ptr<DirectInputDevice> CreateDevice(std::string_view guid);

 private:
  HostInput& host_;
  std::vector<HostJoystick> listed_;
};

// The root object of the input layer.
class DirectX7 {
 public:
  explicit DirectX7(HostInput& host) : host_(host) {}
  std::unique_ptr<DirectInput> DirectInputCreate() { return std::make_unique<DirectInput>(host_); }
  // The notification event; signalling it runs the main window's DirectXEvent_DXCallback from the
  // message pump.
  int32_t CreateEvent() { return host_.CreateJoystickEvent(); }

 private:
  HostInput& host_;
};

}  // namespace zepa
