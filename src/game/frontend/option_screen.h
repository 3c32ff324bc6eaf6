// The option screen, where the players choose their input devices.
#pragma once

#include <cstdint>

#include "game/frontend/front_end_state.h"

namespace zepa {

// Runs the option screen until "OK" or "CANCEL" has been chosen and the panels have swapped back.
void RunOptionScreen(const MenuTables& menu);

// One frame of the option screen, and one of its input passes; both return true when the screen
// has closed (after "OK" or "CANCEL"), in which case nothing more of the frame happens. A pass
// draws no random number: only the frame's words do.
bool OptionScreenFrame(const MenuTables& menu);
bool OptionScreenPass(FrontEndState& frontEnd, Input& input, Graphics& graphics, FramePacer& pacing, CueList& cues,
                      int16_t device);

// The device after `device` among 1..4, wrapping, passing over `other`.
int16_t NextDevice(int16_t device, int16_t other);

}  // namespace zepa
