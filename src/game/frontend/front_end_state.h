// The state every front-end screen shares, and the tables a menu screen reads and writes.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/state_hash.h"

namespace zepa {

class FramePacer;
class Graphics;
class Input;
class Random;
struct CueList;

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
  bool operator==(const FrontEndState&) const = default;
};
// The table's checksum, as the replays record it: every field, the labels by their text.
inline void Feed(StateHash& h, const FrontEndState& fe) {
  h.I16(fe.MenuCursor);
  h.I16(fe.MoveCooldown);
  h.I16(fe.ChoiceCooldown);
  h.I16(fe.ScrollPhase);
  for (const double v : fe.TitleAngle) h.F64(v);
  for (const double v : fe.TitleLift) h.F64(v);
  for (const std::string_view name : fe.DeviceName) h.Text(name);
  h.I16(fe.PendingDevice1);
  h.I16(fe.PendingDevice2);
}

// What the mode menu and the option screen use: their own state, the input table (read, and
// PlayerDevice written by "OK"), the shared random sequence (the trembling words), the picture and
// the frame wait. The transitions they start take the same minus the random sequence.
struct MenuTables {
  FrontEndState& frontEnd;
  Input& input;
  Random& random;
  Graphics& graphics;
  FramePacer& pacing;
  CueList& cues;  // the sounds of this frame
};

}  // namespace zepa
