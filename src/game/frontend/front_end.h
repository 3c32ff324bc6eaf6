// The front end: the mode menu, which every other screen and the match are started from.
#pragma once

#include <cstdint>
#include <functional>

#include "game/frontend/front_end_state.h"

namespace zepa {

// The match, as the mode menu starts it: the program hands in RunMatch over its tables, tests a
// stand-in. It is told single or two-player play only by PlayerDevice entry 2.
using MatchRunner = std::function<void()>;

// Shows the mode menu frame after frame; never returns (the process ends through shut-down).
void RunFrontEnd(const MenuTables& menu, const MatchRunner& runMatch);

// One frame of the mode menu, and one of its input passes with device `device`.
void ModeMenuFrame(const MenuTables& menu, const MatchRunner& runMatch);
void ModeMenuPass(const MenuTables& menu, int16_t device, const MatchRunner& runMatch);

}  // namespace zepa
