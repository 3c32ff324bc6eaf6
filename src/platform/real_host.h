// Makes the host of the real machine without showing its SDL insides to the caller.
#pragma once

#include <memory>

#include "platform/host.h"

namespace zepa {

// Throws PlatformError when there is no display to open.
std::unique_ptr<Host> MakeSdlHost();

}  // namespace zepa
