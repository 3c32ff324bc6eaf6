// The short animations between the front-end screens. They read no input and change nothing of
// the front end's state but the backdrop and title animation.
#pragma once

#include <cstdint>

namespace zepa {

struct Program;

// The panels slide down: the new column and header tab come in from above while the old column
// sinks away (49 frames). PanelSwapOut plays the same frames backwards.
void PanelSwapIn(Program& program);
void PanelSwapOut(Program& program);
// The background picture closes in from both sides over the mode menu (16 frames).
void CurtainClose(Program& program);

// Single frames, for the counter value t.
void PanelSwapFrame(Program& program, int16_t t);
void CurtainFrame(Program& program, int16_t t);

}  // namespace zepa
