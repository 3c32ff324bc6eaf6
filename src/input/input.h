// The input tables every screen reads, and the operations that fill them: the keyboard as two key
// sets, up to three joysticks, and the computer's row that the match writes itself.
#pragma once

#include <cstdint>

#include "platform/host.h"

namespace zepa {

inline constexpr int kDeviceRows = 6;  // device numbers 0..5
inline constexpr int kControls = 11;   // control numbers 0..10
inline constexpr int kPlayers = 3;     // PlayerDevice entries 0..2

// Control numbers (columns of InputState).
inline constexpr int AxisX = 0;
inline constexpr int AxisY = 1;
inline constexpr int Button1 = 4;
inline constexpr int Button2 = 5;
inline constexpr int Button3 = 6;

// Device numbers (rows of InputState).
inline constexpr int16_t ComputerDevice = 0;
inline constexpr int16_t KeySet1 = 1;
inline constexpr int16_t KeySet2 = 2;
inline constexpr int16_t FirstJoystickDevice = 3;

class Input {
 public:
  explicit Input(Host& host);

  // Set-up: the keyboard, the joysticks attached now, and the one notification event.
  void InitInput();
  void SetUpJoystick(int16_t i);
  // Every frame, in this order.
  void PollJoysticks();
  void ReadKeyboard();
  // A joystick notification, offered to joystick i.
  void HandleJoystickEvent(int32_t eventId, int16_t i);

  // Current value of every control of every device; a button is 0 when released and keeps one
  // nonzero value while held.
  int16_t InputState[kDeviceRows][kControls]{};
  // The device of each player; entry 0 stays 0, the computer's row.
  int16_t PlayerDevice[kPlayers]{};
  // Joysticks attached at start-up.
  int16_t DeviceCount = 0;

  // Key-set state bytes seen by the last keyboard read: rows 1 and 2, columns up, right, down,
  // left, button 1, button 2.
  int16_t PreviousKeys[kDeviceRows][kControls]{};

 private:
  Host& host_;
};

}  // namespace zepa
