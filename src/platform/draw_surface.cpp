// The RGB565 copy and box operations of our 2D layer.
#include "platform/draw_surface.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace zepa {

// Every pixel starts as 0, which is black in RGB565.
DrawSurface::DrawSurface(int width, int height)
    : width_(width), height_(height), pixels_(static_cast<size_t>(width) * height, 0) {}

// The pixel buffer is taken over from the picture, not copied. Rows are later found by width
// alone, so the picture must hold width * height pixels without padding between rows.
DrawSurface::DrawSurface(Picture&& picture)
    : width_(picture.width), height_(picture.height), pixels_(std::move(picture.pixels)) {}

// Both ends of the key are inclusive and compared with the whole 16-bit pixel, not channel by
// channel. Setting a key changes nothing by itself: a copy must also pass its colour key flag.
void DrawSurface::SetColorKey(uint16_t low, uint16_t high) {
  hasKey_ = true;
  keyLow_ = low;
  keyHigh_ = high;
}

namespace {

// The order of the edges is not tested here, so a reversed rectangle can pass; callers pair this
// with EmptyRect.
bool Inside(const Rect& r, int width, int height) {
  return r.left >= 0 && r.top >= 0 && r.right <= width && r.bottom <= height;
}

bool EmptyRect(const Rect& r) { return r.right <= r.left || r.bottom <= r.top; }

}  // namespace

int32_t DrawSurface::BltFast(int32_t x, int32_t y, const DrawSurface& src, const Rect& srcRect,
                             int32_t flags) {
  if (Empty() || src.Empty()) return kBltNoSurface;
  // The destination takes its size from srcRect. A 32-pixel-wide copy to x = 620 on a 640-pixel
  // surface ends at 652 and is refused whole, before any pixel is written.
  const Rect dest{x, y, x + (srcRect.right - srcRect.left), y + (srcRect.bottom - srcRect.top)};
  if (EmptyRect(srcRect) || !Inside(srcRect, src.width_, src.height_) ||
      !Inside(dest, width_, height_)) {
    return kBltInvalidRect;
  }
  const int w = srcRect.right - srcRect.left;
  const int h = srcRect.bottom - srcRect.top;
  const bool keyed = (flags & kBltFastSrcColorKey) != 0 && src.hasKey_;
  for (int row = 0; row < h; ++row) {
    const uint16_t* from = src.pixels_.data() + static_cast<size_t>(srcRect.top + row) * src.width_ + srcRect.left;
    uint16_t* to = pixels_.data() + static_cast<size_t>(y + row) * width_ + x;
    if (!keyed) {
      std::memcpy(to, from, static_cast<size_t>(w) * sizeof(uint16_t));
    } else if (src.keyLow_ == 0 && src.keyHigh_ == 0) {
      // The key 0..0 needs just one comparison per pixel, with the same result as IsKey.
      for (int col = 0; col < w; ++col) {
        if (from[col] != 0) to[col] = from[col];
      }
    } else {
      for (int col = 0; col < w; ++col) {
        if (!src.IsKey(from[col])) to[col] = from[col];
      }
    }
  }
  return kBltOk;
}

int32_t DrawSurface::Blt(const Rect& destIn, const DrawSurface& src, const Rect& srcIn, int32_t flags) {
  if (Empty() || src.Empty()) return kBltNoSurface;
  // The substitution comes before the empty check, so an all-zero rectangle is accepted while
  // another empty one, such as 5, 5, 5, 5, is refused.
  const Rect dest = destIn.AllZero() ? Rect{0, 0, width_, height_} : destIn;
  const Rect from = srcIn.AllZero() ? Rect{0, 0, src.width_, src.height_} : srcIn;
  if (EmptyRect(dest) || EmptyRect(from) || !Inside(dest, width_, height_) ||
      !Inside(from, src.width_, src.height_)) {
    return kBltInvalidRect;
  }
  const int dw = dest.right - dest.left;
  const int dh = dest.bottom - dest.top;
  const int sw = from.right - from.left;
  const int sh = from.bottom - from.top;
  const bool keyed = (flags & kBltKeySrc) != 0 && src.hasKey_;
  // A keyed copy of equal size stays in the loops below, where each column maps to itself.
  if (dw == sw && dh == sh && !keyed) {
    return BltFast(dest.left, dest.top, src, from, kBltFastWait);
  }
  // Nearest sampling at pixel centres: destination column dx reads source column
  // floor((dx + 0.5) * sw / dw).
  constexpr int kMaxRun = 4096;
  int16_t columnOffset[kMaxRun];
  const int run = std::min(dw, kMaxRun);
  for (int dx = 0; dx < run; ++dx) {
    // Doubling both sides keeps the half-pixel centre in integers. Shrinking 8 columns to 4 reads
    // 1, 3, 5, 7; stretching 4 to 8 reads 0, 0, 1, 1 and so on. The quotient stays below sw, so no
    // read passes the source rectangle.
    columnOffset[dx] = static_cast<int16_t>((static_cast<int64_t>(2 * dx + 1) * sw) / (2 * dw));
  }
  for (int dy = 0; dy < dh; ++dy) {
    const int sy = from.top + static_cast<int>((static_cast<int64_t>(2 * dy + 1) * sh) / (2 * dh));
    const uint16_t* srcRow = src.pixels_.data() + static_cast<size_t>(sy) * src.width_ + from.left;
    uint16_t* destRow = pixels_.data() + static_cast<size_t>(dest.top + dy) * width_ + dest.left;
    if (keyed) {
      for (int dx = 0; dx < run; ++dx) {
        const uint16_t p = srcRow[columnOffset[dx]];
        if (!src.IsKey(p)) destRow[dx] = p;
      }
    } else {
      for (int dx = 0; dx < run; ++dx) destRow[dx] = srcRow[columnOffset[dx]];
    }
  }
  return kBltOk;
}

namespace {

struct Span {
  int32_t left;
  int32_t right;  // exclusive
};

// The horizontal extent of a rounded box in one row, from the corner ellipse.
Span RowSpan(int32_t row, int32_t x1, int32_t y1, int32_t x2, int32_t y2, double rx, double ry) {
  const double yc = row + 0.5;
  double t = 0.0;
  // t runs from 0 where the corner begins towards 1 at the box's edge. With y1 = 0 and both radii
  // 8, row 0 has t = 7.5 / 8, which gives an inset of about 5.2, rounded to 5; rows between the
  // corners keep t = 0 and the full width.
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
  // 8-pixel hatch patterns aligned to the surface, as hatch brushes are.
  const int32_t u = ((x % 8) + 8) % 8;
  const int32_t v = ((y % 8) + 8) % 8;
  switch (style) {
    case kFillHorizontalLine: return v == 0;
    case kFillVerticalLine: return u == 0;
    case kFillUpwardDiagonal: return (u + v) % 8 == 7;
    case kFillDownwardDiagonal: return u == v;
    case kFillCross: return u == 0 || v == 0;
    case kFillDiagonalCross: return u == v || (u + v) % 8 == 7;
    // Transparent and unknown styles land here, so the interior keeps what was already on the
    // surface.
    default: return false;
  }
}

}  // namespace

void DrawSurface::DrawRoundedBox(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t cornerW,
                                 int32_t cornerH) {
  if (Empty()) return;
  if (x2 < x1) std::swap(x1, x2);
  if (y2 < y1) std::swap(y1, y2);
  if (x2 == x1 || y2 == y1) return;
  // The corner sizes are whole ellipse axes, halved into radii and capped at half the box: cornerW
  // 20 on a box 12 wide gives 6. Zero or negative sizes give square corners.
  const double rx = std::min(std::max(cornerW, 0) / 2.0, (x2 - x1) / 2.0);
  const double ry = std::min(std::max(cornerH, 0) / 2.0, (y2 - y1) / 2.0);
  const uint16_t fore = ToRgb565(foreColour_);
  const uint16_t fill = ToRgb565(fillColour_);
  const int32_t line = std::max(drawWidth_, 1);

  // Only the loop bounds are cut to the surface; the shape is still computed from the uncut box,
  // so a partly hidden box keeps its curve.
  const int32_t firstRow = std::max(y1, 0);
  const int32_t lastRow = std::min(y2, static_cast<int32_t>(height_));  // exclusive
  for (int32_t row = firstRow; row < lastRow; ++row) {
    const Span span = RowSpan(row, x1, y1, x2, y2, rx, ry);
    // The outline is the band of `line` pixels inside the shape's edge; where the corner curve
    // steps sideways between rows, the step is outlined too, so the contour stays closed.
    int32_t innerLeft = span.left + line;
    int32_t innerRight = span.right - line;
    // Rows this close to the top or bottom are outline throughout. Leaving them out of the loop
    // below also keeps row - d and row + d inside the box.
    const bool edgeRow = row < y1 + line || row >= y2 - line;
    for (int32_t d = 1; d <= line && !edgeRow; ++d) {
      const Span above = RowSpan(row - d, x1, y1, x2, y2, rx, ry);
      const Span below = RowSpan(row + d, x1, y1, x2, y2, rx, ry);
      // With radii 8 and a line of 1, row 0 starts 5 pixels in and row 1 starts 3 in. Row 1 alone
      // would outline just pixel 3; the row above moves innerLeft to 6, so pixels 3 to 5 join the
      // two rows.
      innerLeft = std::max({innerLeft, above.left + line, below.left + line});
      innerRight = std::min({innerRight, above.right - line, below.right - line});
    }
    uint16_t* pixels = pixels_.data() + static_cast<size_t>(row) * width_;
    const int32_t from = std::max(span.left, 0);
    const int32_t to = std::min(span.right, static_cast<int32_t>(width_));
    for (int32_t x = from; x < to; ++x) {
      const bool outline = edgeRow || x < innerLeft || x >= innerRight;
      if (outline) {
        pixels[x] = fore;
      } else if (fillStyle_ == kFillSolid) {
        pixels[x] = fill;
      } else if (HatchPixel(fillStyle_, x, row)) {
        pixels[x] = fill;
      }
    }
  }
}

}  // namespace zepa
