// When the game draws on the processor from the start, without loading OpenGL to ask: the
// machine's facts that say OpenGL could only be a software rasterizer, and the ones that do not.
#include "core/opengl_choice.h"

#include <gtest/gtest.h>

namespace zepa {
namespace {

struct ChoiceCase {
  const char* what;
  GraphicsMachine machine;
  bool onProcessor;
};

// The facts in the order of GraphicsMachine: a graphics device, LIBGL_ALWAYS_SOFTWARE,
// GALLIUM_DRIVER, an X server that renders directly.
const ChoiceCase kChoiceCases[] = {
    {"a graphics device and an X server that renders directly", {true, "", "", true}, false},
    {"no render node (a machine or virtual machine without a graphics driver)", {false, "", "", true}, true},
    {"an X server without DRI or NVIDIA's GLX (Xvfb, VNC, a forwarded display)", {true, "", "", false}, true},
    {"Mesa told to rasterize in software", {true, "1", "", true}, true},
    {"... in any of its words for yes", {true, "TRUE", "", true}, true},
    {"... yes", {true, "yes", "", true}, true},
    {"Mesa told not to", {true, "0", "", true}, false},
    {"... false", {true, "false", "", true}, false},
    {"a word Mesa does not know leaves the hardware", {true, "sometimes", "", true}, false},
    {"Gallium's llvmpipe named", {true, "", "llvmpipe", true}, true},
    {"Gallium's softpipe named", {true, "", "softpipe", true}, true},
    {"a hardware Gallium driver named", {true, "", "radeonsi", true}, false},
    {"no device, whatever the environment says", {false, "0", "radeonsi", true}, true},
};

TEST(OpenGlChoiceTest, DrawsOnTheProcessorWhereOpenGlCouldOnlyBeSoftware) {
  for (const ChoiceCase& c : kChoiceCases) {
    EXPECT_EQ(OpenGlOnlyOnProcessor(c.machine), c.onProcessor) << c.what;
  }
}

}  // namespace
}  // namespace zepa
