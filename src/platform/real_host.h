// Makes the host of the real machine without showing its SDL insides to the caller.
#pragma once

#include <memory>

#include "platform/host.h"

namespace zepa {

// How the real machine shows the screen (the command line's --window and --integer-scale).
struct DisplaySettings {
  bool window = false;        // a resizable window instead of fullscreen
  bool integerScale = false;  // whole-pixel scaling only
};

// Throws PlatformError when there is no display to open.
std::unique_ptr<Host> MakeSdlHost(const DisplaySettings& display = {});

}  // namespace zepa
