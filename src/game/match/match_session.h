// A match session: everything a match frame reads and writes besides the picture, as one plain
// value. A copy is a save, an assignment back a restore, and from a restored session the rules
// and the drawing run again exactly as they ran, touching nothing but the picture and the cues.
#pragma once

#include <cstdint>

#include "core/random.h"
#include "game/match/match.h"
#include "input/input.h"

namespace zepa {

// The input tables as a match frame reads them: every device's row and the players' devices. The
// frame's input step copies them in from Input after the poll; the rules write only the
// computer's row, which goes back to Input after them.
struct MatchControls {
  int16_t InputState[kDeviceRows][kControls]{};
  int16_t PlayerDevice[kPlayers]{};
  bool operator==(const MatchControls&) const = default;
};

inline bool operator==(const Random& a, const Random& b) {
  for (int i = 0; i < 4; ++i) {
    if (a.State()[i] != b.State()[i]) return false;
  }
  return a.Drawn() == b.Drawn();
}

struct MatchSession {
  MatchState state;
  MatchFrameState frame;
  MatchControls controls;
  Random random;  // the game's one generator: the front end draws from it too
  bool operator==(const MatchSession&) const = default;
};

}  // namespace zepa
