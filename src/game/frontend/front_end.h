// The front end: the mode menu and every screen nested in it.
#pragma once

#include <cstdint>

namespace zepa {

struct Program;

struct FrontEndState {};

// Shows the mode menu frame after frame; never returns (the process ends through shut-down).
void RunFrontEnd(Program& program);

}  // namespace zepa
