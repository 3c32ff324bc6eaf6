// Our own 2D layer: RGB565 surfaces with the copy and box operations the drawing code is built on.
// The copies never clip; they refuse any rectangle that is empty or not wholly inside both surfaces
// and say so in their status, which is the one place refusals are decided.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/picture.h"

namespace zepa {

struct Rect {
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;   // exclusive
  int32_t bottom = 0;  // exclusive
  bool AllZero() const { return left == 0 && top == 0 && right == 0 && bottom == 0; }
};

// Copy flags, with the values the drawing code has always passed.
inline constexpr int32_t kBltFastWait = 16;
inline constexpr int32_t kBltFastSrcColorKey = 1;
inline constexpr int32_t kBltWait = 16777216;
inline constexpr int32_t kBltKeySrc = 32768;

// Copy status values.
inline constexpr int32_t kBltOk = 0;
inline constexpr int32_t kBltInvalidRect = static_cast<int32_t>(0x88760096u);
inline constexpr int32_t kBltNoSurface = static_cast<int32_t>(0x887600FFu);

// Fill styles of DrawRoundedBox.
inline constexpr int16_t kFillSolid = 0;
inline constexpr int16_t kFillTransparent = 1;
inline constexpr int16_t kFillHorizontalLine = 2;
inline constexpr int16_t kFillVerticalLine = 3;
inline constexpr int16_t kFillUpwardDiagonal = 4;
inline constexpr int16_t kFillDownwardDiagonal = 5;
inline constexpr int16_t kFillCross = 6;
inline constexpr int16_t kFillDiagonalCross = 7;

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

  // Unscaled copy of srcRect of src to (x, y).
  int32_t BltFast(int32_t x, int32_t y, const DrawSurface& src, const Rect& srcRect, int32_t flags);
  // Scaled copy of srcRect of src onto dest; an all-zero rectangle stands for the whole surface.
  int32_t Blt(const Rect& dest, const DrawSurface& src, const Rect& srcRect, int32_t flags);

  // Drawing settings kept for later DrawRoundedBox calls.
  void SetDrawWidth(int32_t width) { drawWidth_ = width; }
  void SetForeColor(int32_t colour) { foreColour_ = colour; }
  void SetFillColor(int32_t colour) { fillColour_ = colour; }
  void SetFillStyle(int32_t style) { fillStyle_ = style; }
  // A box from (x1, y1) to (x2, y2), right and bottom exclusive, whose corners are arcs of an
  // ellipse cornerW wide and cornerH high; cut at the surface's edges.
  void DrawRoundedBox(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t cornerW, int32_t cornerH);

 private:
  bool IsKey(uint16_t pixel) const { return pixel >= keyLow_ && pixel <= keyHigh_; }

  int width_ = 0;
  int height_ = 0;
  std::vector<uint16_t> pixels_;
  bool hasKey_ = false;
  uint16_t keyLow_ = 0;
  uint16_t keyHigh_ = 0;
  int32_t drawWidth_ = 1;
  int32_t foreColour_ = 0;
  int32_t fillColour_ = 0;
  int32_t fillStyle_ = kFillTransparent;
};

}  // namespace zepa
