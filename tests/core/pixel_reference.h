// The 2D layer's copies and boxes written the obvious way, one pixel at a time, straight from what
// they must do: the yardstick the tuned loops of DrawSurface are held against. Slow on purpose.
#pragma once

#include <cstdint>
#include <vector>

#include "core/draw_surface.h"

namespace zepa::reference {

struct Surface {
  int width = 0;
  int height = 0;
  std::vector<uint16_t> pixels;  // row by row
  bool hasKey = false;
  uint16_t keyLow = 0;
  uint16_t keyHigh = 0;

  uint16_t& At(int64_t x, int64_t y) { return pixels[static_cast<size_t>(y * width + x)]; }
  uint16_t At(int64_t x, int64_t y) const { return pixels[static_cast<size_t>(y * width + x)]; }
};

CopyStatus Copy(Surface& dest, int32_t x, int32_t y, const Surface& src, const Rect& from, bool keyed);
CopyStatus CopyScaled(Surface& dest, const Rect& to, const Surface& src, const Rect& from, bool keyed);
void DrawRoundedBox(Surface& dest, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t cornerW, int32_t cornerH,
                    const BoxStyle& style);

}  // namespace zepa::reference
