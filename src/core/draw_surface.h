// Our own 2D layer: RGB565 surfaces with the copy and box operations the drawing code is built on.
// The copies never clip; they refuse any rectangle that is empty or not wholly inside both surfaces
// and say so in their status. One function decides every refusal, in 64-bit arithmetic, so that no
// argument can overflow on the way.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/picture.h"

namespace zepa {

struct Rect {
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;   // exclusive
  int32_t bottom = 0;  // exclusive
  bool AllZero() const { return left == 0 && top == 0 && right == 0 && bottom == 0; }
};

// How a copy ended. A refused copy changes nothing.
enum class CopyStatus : uint8_t { kDone, kRefused, kNoSurface };

// How DrawRoundedBox fills the inside; the hatches are aligned to the surface.
enum class FillStyle : uint8_t {
  kSolid,
  kTransparent,
  kHorizontalLine,
  kVerticalLine,
  kUpwardDiagonal,
  kDownwardDiagonal,
  kCross,
  kDiagonalCross,
};

// The look of one rounded box.
struct BoxStyle {
  int32_t lineWidth = 1;  // the outline's width in pixels; below 1 counts as 1
  int32_t outlineColour = 0;
  int32_t fillColour = 0;
  FillStyle fill = FillStyle::kTransparent;
};

// 32-bit colour value red + 256 * green + 65536 * blue to the display's RGB565.
constexpr uint16_t ToRgb565(int32_t colour) {
  const uint32_t c = static_cast<uint32_t>(colour);
  const uint32_t r = c & 0xFFu;
  const uint32_t g = (c >> 8) & 0xFFu;
  const uint32_t b = (c >> 16) & 0xFFu;
  return static_cast<uint16_t>(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
}

// Builds a colour value; a channel above 255 counts as 255.
constexpr int32_t Rgb(int r, int g, int b) {
  auto clamp = [](int v) { return v < 0 ? 0 : (v > 255 ? 255 : v); };
  return clamp(r) + 256 * clamp(g) + 65536 * clamp(b);
}

class DrawSurface {
 public:
  DrawSurface() = default;
  // A blank surface of the given size (the back buffer).
  DrawSurface(int width, int height);
  explicit DrawSurface(Picture&& picture);

  bool Empty() const { return width_ == 0 || height_ == 0; }
  int Width() const { return width_; }
  int Height() const { return height_; }
  int Pitch() const { return width_; }  // in pixels
  uint16_t* Pixels() { return pixels_.data(); }
  const uint16_t* Pixels() const { return pixels_.data(); }
  uint16_t At(int x, int y) const { return pixels_[static_cast<size_t>(y) * width_ + x]; }

  // Source colour key: keyed copies from this surface skip pixels in low..high.
  void SetColorKey(uint16_t low, uint16_t high);

  // Unscaled copy of `from` of src to (x, y); keyed copies skip src's key pixels.
  CopyStatus CopyOpaque(int32_t x, int32_t y, const DrawSurface& src, const Rect& from);
  CopyStatus CopyKeyed(int32_t x, int32_t y, const DrawSurface& src, const Rect& from);
  // Scaled copy of `from` of src onto `to`, nearest sampling at pixel centres; an all-zero
  // rectangle stands for the whole surface.
  CopyStatus CopyScaled(const Rect& to, const DrawSurface& src, const Rect& from);
  CopyStatus CopyScaledKeyed(const Rect& to, const DrawSurface& src, const Rect& from);

  // A box from (x1, y1) to (x2, y2), right and bottom exclusive, whose corners are arcs of an
  // ellipse cornerW wide and cornerH high; cut at the surface's edges.
  void DrawRoundedBox(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t cornerW, int32_t cornerH,
                      const BoxStyle& style);

 private:
  CopyStatus Copy(int32_t x, int32_t y, const DrawSurface& src, const Rect& from, bool keyed);
  CopyStatus Scale(const Rect& to, const DrawSurface& src, const Rect& from, bool keyed);

  int width_ = 0;
  int height_ = 0;
  std::vector<uint16_t> pixels_;
  bool hasKey_ = false;
  uint16_t keyLow_ = 0;
  uint16_t keyHigh_ = 0;
};

}  // namespace zepa
