// The key codes the keyboard is read in: DirectInput key codes, one per physical key position.
#pragma once

#include "core/direct_input_keys.h"
