// The straightforward per-pixel loops of the 2D layer's copies and boxes, kept beside the tuned
// ones in src/platform/draw_surface.cpp so that the exactness check can compare the two pixel for
// pixel. Slow on purpose: every pixel is decided on its own.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/draw_surface.h"

namespace zepa::reference {

// A plain RGB565 surface with the same key and drawing settings as DrawSurface.
struct Surface {
  int width = 0;
  int height = 0;
  std::vector<uint16_t> pixels;
  bool hasKey = false;
  uint16_t keyLow = 0;
  uint16_t keyHigh = 0;
  int32_t drawWidth = 1;
  int32_t foreColour = 0;
  int32_t fillColour = 0;
  int32_t fillStyle = kFillTransparent;
};

int32_t BltFast(Surface& dest, int32_t x, int32_t y, const Surface& src, const Rect& srcRect, int32_t flags);
int32_t Blt(Surface& dest, const Rect& destRect, const Surface& src, const Rect& srcRect, int32_t flags);
void DrawRoundedBox(Surface& dest, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t cornerW, int32_t cornerH);

}  // namespace zepa::reference
