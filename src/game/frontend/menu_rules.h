// The input-pass rules the mode menu and the option screen both follow.
#pragma once

#include <cstdint>
#include <string_view>

#include "game/frontend/front_end_state.h"

namespace zepa {

// The device that input pass 1, 2 or 3 reads, from the players' current devices: key set 1 is read
// by pass 3 unless a player's pass reads it already, in which case pass 3 gets the computer's row.
int16_t PassDevice(const Input& input, int pass);

// Moves the cursor one item towards a held direction, within 0..lastItem, when the shared cooldown
// allows it; otherwise counts the cooldown down. True when the cursor moved.
bool CursorStep(FrontEndState& state, int16_t axisY, int16_t lastItem);

// The label of a device number, empty for a number without one.
std::string_view DeviceLabel(const FrontEndState& state, int16_t device);

}  // namespace zepa
