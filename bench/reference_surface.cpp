// The per-pixel reference loops: each destination pixel is worked out on its own, with no runs,
// tables of spans or vector lanes, so that nothing in them can share a mistake with the tuned code.
#include "reference_surface.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace zepa::reference {

namespace {

// Right and bottom are exclusive, so a rectangle ending exactly at the surface's width still fits.
// The order of the edges is not looked at here, which is why callers test EmptyRect as well.
bool Inside(const Rect& r, int width, int height) {
  return r.left >= 0 && r.top >= 0 && r.right <= width && r.bottom <= height;
}

bool EmptyRect(const Rect& r) { return r.right <= r.left || r.bottom <= r.top; }

bool IsKey(const Surface& s, uint16_t p) { return p >= s.keyLow && p <= s.keyHigh; }

// Rows lie back to back with no padding, and nothing checks the range: callers must have validated
// or clipped x and y first.
uint16_t& Pixel(Surface& s, int x, int y) { return s.pixels[static_cast<size_t>(y) * s.width + x]; }
uint16_t Pixel(const Surface& s, int x, int y) { return s.pixels[static_cast<size_t>(y) * s.width + x]; }

}  // namespace

// Nothing is clipped: a rectangle that reaches outside either surface is refused before the first
// write, so dest stays as it was.
int32_t BltFast(Surface& dest, int32_t x, int32_t y, const Surface& src, const Rect& srcRect, int32_t flags) {
  if (dest.width == 0 || dest.height == 0 || src.width == 0 || src.height == 0) return kBltNoSurface;
  const Rect to{x, y, x + (srcRect.right - srcRect.left), y + (srcRect.bottom - srcRect.top)};
  if (EmptyRect(srcRect) || !Inside(srcRect, src.width, src.height) || !Inside(to, dest.width, dest.height)) {
    return kBltInvalidRect;
  }
  // The flag alone is not enough; a source without a key is copied whole.
  const bool keyed = (flags & kBltFastSrcColorKey) != 0 && src.hasKey;
  for (int row = srcRect.top; row < srcRect.bottom; ++row) {
    for (int col = srcRect.left; col < srcRect.right; ++col) {
      const uint16_t p = Pixel(src, col, row);
      if (keyed && IsKey(src, p)) continue;
      Pixel(dest, x + col - srcRect.left, y + row - srcRect.top) = p;
    }
  }
  return kBltOk;
}

int32_t Blt(Surface& dest, const Rect& destIn, const Surface& src, const Rect& srcIn, int32_t flags) {
  if (dest.width == 0 || dest.height == 0 || src.width == 0 || src.height == 0) return kBltNoSurface;
  // An all-zero rectangle stands for the whole surface, so it has to be replaced before the empty
  // test below, which would refuse it.
  const Rect to = destIn.AllZero() ? Rect{0, 0, dest.width, dest.height} : destIn;
  const Rect from = srcIn.AllZero() ? Rect{0, 0, src.width, src.height} : srcIn;
  if (EmptyRect(to) || EmptyRect(from) || !Inside(to, dest.width, dest.height) ||
      !Inside(from, src.width, src.height)) {
    return kBltInvalidRect;
  }
  // 64 bits keep the products in the sampling formula from overflowing.
  const int64_t dw = to.right - to.left;
  const int64_t dh = to.bottom - to.top;
  const int64_t sw = from.right - from.left;
  const int64_t sh = from.bottom - from.top;
  const bool keyed = (flags & kBltKeySrc) != 0 && src.hasKey;
  // Nearest sampling at pixel centres: destination column dx reads source column
  // floor((dx + 0.5) * sw / dw), and the same for rows.
  for (int64_t dy = 0; dy < dh; ++dy) {
    const int sy = from.top + static_cast<int>((2 * dy + 1) * sh / (2 * dh));
    for (int64_t dx = 0; dx < dw; ++dx) {
      // Doubling both sides keeps the half in whole numbers. Stretching 2 columns to 4 reads 0, 0,
      // 1, 1; shrinking 4 to 2 reads 1 and 3. The result stays below sw because 2 * dx + 1 is less
      // than 2 * dw.
      const int sx = from.left + static_cast<int>((2 * dx + 1) * sw / (2 * dw));
      const uint16_t p = Pixel(src, sx, sy);
      if (keyed && IsKey(src, p)) continue;
      Pixel(dest, to.left + static_cast<int>(dx), to.top + static_cast<int>(dy)) = p;
    }
  }
  return kBltOk;
}

namespace {

struct Span {
  int32_t left;
  int32_t right;  // exclusive
};

// The columns a row covers, judged at its centre. t is 0 between the corners and grows towards 1
// at the top and bottom edges. With y1 = 0 and both radii 4, row 0 has t = 3.5 / 4 = 0.875 and an
// inset of 2.06, rounded to 2; row 1 gets 1 and row 2 gets 0.
Span RowSpan(int32_t row, int32_t x1, int32_t y1, int32_t x2, int32_t y2, double rx, double ry) {
  const double yc = row + 0.5;
  double t = 0.0;
  if (ry > 0.0 && yc < y1 + ry) {
    t = (y1 + ry - yc) / ry;
  } else if (ry > 0.0 && yc > y2 - ry) {
    t = (yc - (y2 - ry)) / ry;
  }
  double inset = 0.0;
  if (t > 0.0) inset = rx * (1.0 - std::sqrt(std::max(0.0, 1.0 - t * t)));
  const auto px = static_cast<int32_t>(std::lround(inset));
  return Span{x1 + px, x2 - px};
}

bool HatchPixel(int32_t style, int32_t x, int32_t y) {
  // The second modulo brings negative coordinates into 0 to 7, so -1 becomes 7 and the pattern
  // repeats evenly across zero.
  const int32_t u = ((x % 8) + 8) % 8;
  const int32_t v = ((y % 8) + 8) % 8;
  switch (style) {
    case kFillHorizontalLine:
      return v == 0;
    case kFillVerticalLine:
      return u == 0;
    case kFillUpwardDiagonal:
      return (u + v) % 8 == 7;
    case kFillDownwardDiagonal:
      return u == v;
    case kFillCross:
      return u == 0 || v == 0;
    case kFillDiagonalCross:
      return u == v || (u + v) % 8 == 7;
    default:
      return false;
  }
}

}  // namespace

// Takes its corners in either order, with the larger edges exclusive. Unlike the copies it clips
// to the surface, and it does so only in the loop bounds, so a box partly off the surface keeps
// its true shape.
void DrawRoundedBox(Surface& s, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t cornerW, int32_t cornerH) {
  if (s.width == 0 || s.height == 0) return;
  if (x2 < x1) std::swap(x1, x2);
  if (y2 < y1) std::swap(y1, y2);
  if (x2 == x1 || y2 == y1) return;
  // The corner sizes are full ellipse widths and heights, hence the halving; the cap at half the
  // box keeps opposite corners from overlapping.
  const double rx = std::min(std::max(cornerW, 0) / 2.0, (x2 - x1) / 2.0);
  const double ry = std::min(std::max(cornerH, 0) / 2.0, (y2 - y1) / 2.0);
  const uint16_t fore = ToRgb565(s.foreColour);
  const uint16_t fill = ToRgb565(s.fillColour);
  const int32_t line = std::max(s.drawWidth, 1);
  for (int32_t row = std::max(y1, 0); row < std::min(y2, static_cast<int32_t>(s.height)); ++row) {
    const Span span = RowSpan(row, x1, y1, x2, y2, rx, ry);
    int32_t innerLeft = span.left + line;
    int32_t innerRight = span.right - line;
    const bool edgeRow = row < y1 + line || row >= y2 - line;
    for (int32_t d = 1; d <= line && !edgeRow; ++d) {
      const Span above = RowSpan(row - d, x1, y1, x2, y2, rx, ry);
      const Span below = RowSpan(row + d, x1, y1, x2, y2, rx, ry);
      innerLeft = std::max({innerLeft, above.left + line, below.left + line});
      innerRight = std::min({innerRight, above.right - line, below.right - line});
    }
    for (int32_t x = std::max(span.left, 0); x < std::min(span.right, static_cast<int32_t>(s.width)); ++x) {
      const bool outline = edgeRow || x < innerLeft || x >= innerRight;
      if (outline) {
        Pixel(s, x, row) = fore;
      } else if (s.fillStyle == kFillSolid || HatchPixel(s.fillStyle, x, row)) {
        Pixel(s, x, row) = fill;
      }
    }
  }
}

}  // namespace zepa::reference
