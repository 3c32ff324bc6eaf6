// One match: the towers, shots, effects and the computer opponent.
#pragma once

#include <cstdint>

namespace zepa {

struct Program;

struct MatchState {};

// Plays one match and returns when a tower has lost its last unit.
void RunMatch(Program& program);

}  // namespace zepa
