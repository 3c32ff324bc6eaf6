// The short animations between the front-end screens. They read no input and change nothing of
// the front end's state but the backdrop and title animation.
#pragma once

#include <cstdint>

#include "game/frontend/front_end_state.h"

namespace zepa {

// Every transition polls the devices (`input`) and draws over the backdrop and title animation
// (`frontEnd`); none of them draws a random number.

// The panels slide down: the new column and header tab come in from above while the old column
// sinks away (49 frames). PanelSwapOut plays the same frames backwards.
void PanelSwapIn(FrontEndState& frontEnd, Input& input, Graphics& graphics, FramePacer& pacing);
void PanelSwapOut(FrontEndState& frontEnd, Input& input, Graphics& graphics, FramePacer& pacing);
// The background picture closes in from both sides over the mode menu (16 frames).
void CurtainClose(FrontEndState& frontEnd, Input& input, Graphics& graphics, FramePacer& pacing);

// Single frames, for the counter value t.
void PanelSwapFrame(FrontEndState& frontEnd, Input& input, Graphics& graphics, FramePacer& pacing, int16_t t);
void CurtainFrame(FrontEndState& frontEnd, Input& input, Graphics& graphics, FramePacer& pacing, int16_t t);

}  // namespace zepa
