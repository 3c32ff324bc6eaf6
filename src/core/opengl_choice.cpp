// The choice between OpenGL and drawing on the processor, from the machine's facts.
#include "core/opengl_choice.h"

#include <algorithm>
#include <cctype>
#include <string>

namespace zepa {

namespace {

std::string Lower(std::string_view text) {
  std::string lower(text);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return lower;
}

// Mesa reads LIBGL_ALWAYS_SOFTWARE as a boolean; other words leave its default (hardware).
bool MesaTrue(std::string_view value) {
  const std::string word = Lower(value);
  return word == "1" || word == "true" || word == "yes" || word == "y";
}

}  // namespace

bool OpenGlOnlyOnProcessor(const GraphicsMachine& machine) {
  if (MesaTrue(machine.alwaysSoftware)) return true;
  const std::string gallium = Lower(machine.galliumDriver);
  if (gallium == "llvmpipe" || gallium == "softpipe" || gallium == "swr") return true;
  return !machine.graphicsDevice || !machine.directRendering;
}

}  // namespace zepa
