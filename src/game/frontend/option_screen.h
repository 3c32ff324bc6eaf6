// The option screen, where the players choose their input devices.
#pragma once

#include <cstdint>

namespace zepa {

struct Program;

// Runs the option screen until "OK" or "CANCEL" has been chosen and the panels have swapped back.
void RunOptionScreen(Program& program);

// One frame of the option screen, and one of its input passes; both return true when the screen
// has closed (after "OK" or "CANCEL"), in which case nothing more of the frame happens.
bool OptionScreenFrame(Program& program);
bool OptionScreenPass(Program& program, int16_t device);

// The device after `device` among 1..4, wrapping, passing over `other`.
int16_t NextDevice(int16_t device, int16_t other);

}  // namespace zepa
