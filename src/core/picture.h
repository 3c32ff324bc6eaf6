// A decoded picture in the display's pixel format (RGB565), owned and tightly packed.
#pragma once

#include <cstdint>
#include <vector>

namespace zepa {

struct Picture {
  int width = 0;
  int height = 0;
  std::vector<uint16_t> pixels;  // width * height, row by row from the top
};

}  // namespace zepa
