// The front end: the mode menu, the state every front-end screen shares, and the input-pass rules
// the mode menu and the option screen both follow.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

namespace zepa {

struct Program;
class Input;

struct FrontEndState {
  // Highlighted item of the screen on show: 0..2 on the mode menu, 0..3 on the option screen.
  int16_t MenuCursor = 0;
  // Input passes to let go by before the cursor may move again; shared by both menus.
  int16_t MoveCooldown = 0;
  // Input passes to let go by before the option screen accepts Button2 again.
  int16_t ChoiceCooldown = 0;
  // Phase of the scrolling backdrop, 0..719.
  int16_t ScrollPhase = 0;
  // Bounce angles (degrees) and heights (pixels) of the title letters; entry 4 is never used.
  double TitleAngle[5] = {0.0, 45.0, 90.0, 135.0, 0.0};
  double TitleLift[5] = {};
  // Labels of the device numbers; only 1..4 can be chosen.
  std::string_view DeviceName[6] = {"", "KEY1", "KEY2", "JOY1", "JOY2", ""};
  // The device choices being edited on the option screen.
  int16_t PendingDevice1 = 0;
  int16_t PendingDevice2 = 0;
};

// The match, as the mode menu starts it; tests hand in a stand-in.
using MatchRunner = std::function<void(Program&)>;

// Shows the mode menu frame after frame; never returns (the process ends through shut-down).
void RunFrontEnd(Program& program);

// One frame of the mode menu, and one of its input passes with device `device`.
void ModeMenuFrame(Program& program, const MatchRunner& runMatch);
void ModeMenuPass(Program& program, int16_t device, const MatchRunner& runMatch);

// The device that input pass 1, 2 or 3 reads, from the players' current devices: key set 1 is read
// by pass 3 unless a player's pass reads it already, in which case pass 3 gets the computer's row.
int16_t PassDevice(const Input& input, int pass);

// Moves the cursor one item towards a held direction, within 0..lastItem, when the shared cooldown
// allows it; otherwise counts the cooldown down. True when the cursor moved.
bool CursorStep(FrontEndState& state, int16_t axisY, int16_t lastItem);

// The label of a device number, empty for a number without one.
std::string_view DeviceLabel(const FrontEndState& state, int16_t device);

}  // namespace zepa
