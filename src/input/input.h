// The input tables every screen reads, and the operations that fill them: the keyboard as two key
// sets, up to three joysticks, and the computer's row that the match writes itself.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "core/state_hash.h"
#include "input/joystick.h"
#include "platform/host.h"

namespace zepa {

inline constexpr int kDeviceRows = 6;         // device numbers 0..5
inline constexpr int kControls = 11;          // control numbers 0..10
inline constexpr int kPlayers = 3;            // PlayerDevice entries 0..2
inline constexpr int kJoystickEntries = 9;    // JoystickDevices entries 0..8; 0 is never used
inline constexpr int kJoysticksWithRows = 3;  // joysticks 1..3 have rows 3..5
inline constexpr int kAxisFlags = 8;          // AxisPresent flags 1..8

// Control numbers (columns of InputState).
inline constexpr int AxisX = 0;
inline constexpr int AxisY = 1;
inline constexpr int Button1 = 4;
inline constexpr int Button2 = 5;
inline constexpr int Button3 = 6;

// One device's row of InputState: its value of every control.
using InputRow = int16_t[kControls];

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
  // A joystick was plugged in while the game runs: each new one takes the next free entry, up to
  // the last that has a row, and is set up as one found at start-up. With every entry taken it
  // is ignored, as a fourth one is at start-up.
  void AttachJoystick();

  // Current value of every control of every device; a button is 0 when released and keeps one
  // nonzero value while held.
  int16_t InputState[kDeviceRows][kControls]{};
  // The device of each player; entry 0 stays 0, the computer's row.
  int16_t PlayerDevice[kPlayers]{};
  // Joysticks attached at start-up, and those plugged in since that took an entry.
  int16_t DeviceCount = 0;

  // Key-set state bytes seen by the last keyboard read: rows 1 and 2, columns up, right, down,
  // left, button 1, button 2.
  int16_t PreviousKeys[kDeviceRows][kControls]{};

  // --- The input subsystem's own tables; public so that tests can look at them. ---
  // Entries 1..DeviceCount: the joysticks in the host's order, then those plugged in later in the
  // order they came; an empty entry is skipped.
  std::optional<JoystickDevice> JoystickDevices[kJoystickEntries];
  int32_t JoystickEvent = 0;
  // Flags 1 (X axis) and 2 (Y axis) of the joystick set up last; they decide which axes are copied
  // for every joystick. True = -1. Entry 0 is unused.
  int16_t AxisPresent[kAxisFlags + 1]{};
  // The last joystick read, whichever joystick it was.
  JoystickRecord JoystickState;

  void FindAxes(JoystickDevice* device);
  void SetAxisRange(int16_t i);

  // The table's checksum, as the replays record it: every field that changes what the game reads.
  void Feed(StateHash& h) const { FeedWith(h, InputState, PreviousKeys); }
  // The same, with the device rows and the keys seen last taken from elsewhere: the table as it
  // stood after an earlier read.
  void FeedWith(StateHash& h, const int16_t (&state)[kDeviceRows][kControls],
                const int16_t (&previous)[kDeviceRows][kControls]) const;

 private:
  Host& host_;
  // The joysticks attached at start-up, in the host's order, then those plugged in since that took
  // an entry.
  std::vector<HostJoystick> attached_;
  bool started_ = false;  // InitInput has run
};

}  // namespace zepa
