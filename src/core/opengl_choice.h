// Whether OpenGL on this machine can only be a rasterizer on the processor, told from what is
// cheap to read before any OpenGL library is loaded. Loading one to ask costs about 100 ms of
// start-up, 70 MiB and a dozen worker threads that stay after the renderer is dropped.
#pragma once

#include <string_view>

namespace zepa {

struct GraphicsMachine {
  // A render node under /dev/dri that this user may open, or NVIDIA's own device.
  bool graphicsDevice = true;
  // The environment's LIBGL_ALWAYS_SOFTWARE and GALLIUM_DRIVER, empty when unset.
  std::string_view alwaysSoftware;
  std::string_view galliumDriver;
  // On X11, whether the server offers OpenGL a direct path to the device (DRI2, DRI3 or NVIDIA's
  // GLX); Xvfb, VNC servers and a forwarded display do not. True elsewhere.
  bool directRendering = true;
};

// True when OpenGL would be Mesa's llvmpipe or softpipe (or indirect), so that the game draws
// on the processor from the start instead.
bool OpenGlOnlyOnProcessor(const GraphicsMachine& machine);

}  // namespace zepa
