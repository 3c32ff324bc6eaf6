// The per-pixel copies and boxes.
#include "pixel_reference.h"

#include <algorithm>
#include <cmath>

namespace zepa::reference {

namespace {

// A zero width or height counts as no surface. The copies test this before any rectangle, so a bad
// rectangle on an empty surface still gives kNoSurface.
bool Empty(const Surface& s) { return s.width == 0 || s.height == 0; }

// Not empty and wholly inside a width x height surface.
bool Fits(int64_t left, int64_t top, int64_t right, int64_t bottom, const Surface& s) {
  // Right and bottom are exclusive. The 64-bit parameters let callers pass sums such as x + w that
  // could overflow 32 bits.
  return right > left && bottom > top && left >= 0 && top >= 0 && right <= s.width && bottom <= s.height;
}

// Both ends belong to the key; a range with keyLow above keyHigh matches nothing.
bool IsKey(const Surface& s, uint16_t p) { return s.hasKey && s.keyLow <= p && p <= s.keyHigh; }

// How far the box's edge lies inside x1 (and inside x2) in one row: the corner ellipse's inset,
// rounded to the nearest pixel; 0 between the corners.
int64_t Inset(int64_t row, int64_t y1, int64_t y2, double rx, double ry) {
  // Rows are measured at their pixel centres; t runs from 0 where the arc begins to 1 at the box's
  // edge.
  const double yc = static_cast<double>(row) + 0.5;
  double t = 0.0;
  if (ry > 0.0 && yc < static_cast<double>(y1) + ry) t = (static_cast<double>(y1) + ry - yc) / ry;
  if (ry > 0.0 && yc > static_cast<double>(y2) - ry) t = (yc - (static_cast<double>(y2) - ry)) / ry;
  if (t <= 0.0) return 0;
  // With rx = ry = 5 and y1 = 0, row 0 has t = 0.9 and an inset of 2.82, rounded to 3. The outline
  // search also asks about rows beyond the box, where t exceeds 1; the clamp then gives the full
  // rx instead of the root of a negative number.
  return std::llround(rx * (1.0 - std::sqrt(std::max(0.0, 1.0 - t * t))));
}

bool Hatched(FillStyle style, int64_t x, int64_t y) {
  // The pattern is anchored to the surface, not the box, so hatches of neighbouring boxes line up.
  // Coordinates must not be negative, or the remainders would be too.
  const int64_t u = x % 8;
  const int64_t v = y % 8;
  const bool upward = (u + v) % 8 == 7;
  const bool downward = u == v;
  switch (style) {
    case FillStyle::kHorizontalLine:
      return v == 0;
    case FillStyle::kVerticalLine:
      return u == 0;
    case FillStyle::kUpwardDiagonal:
      return upward;
    case FillStyle::kDownwardDiagonal:
      return downward;
    case FillStyle::kCross:
      return u == 0 || v == 0;
    case FillStyle::kDiagonalCross:
      return upward || downward;
    default:
      return false;
  }
}

}  // namespace

CopyStatus Copy(Surface& dest, int32_t x, int32_t y, const Surface& src, const Rect& from, bool keyed) {
  if (Empty(dest) || Empty(src)) return CopyStatus::kNoSurface;
  const int64_t w = static_cast<int64_t>(from.right) - from.left;
  const int64_t h = static_cast<int64_t>(from.bottom) - from.top;
  // Nothing is clipped: a rectangle partly outside either surface is refused before any pixel is
  // written.
  if (!Fits(from.left, from.top, from.right, from.bottom, src) || !Fits(x, y, x + w, y + h, dest)) {
    return CopyStatus::kRefused;
  }
  for (int64_t j = 0; j < h; ++j) {
    for (int64_t i = 0; i < w; ++i) {
      const uint16_t p = src.At(from.left + i, from.top + j);
      if (!(keyed && IsKey(src, p))) dest.At(x + i, y + j) = p;
    }
  }
  return CopyStatus::kDone;
}

CopyStatus CopyScaled(Surface& dest, const Rect& toIn, const Surface& src, const Rect& fromIn, bool keyed) {
  if (Empty(dest) || Empty(src)) return CopyStatus::kNoSurface;
  // An all-zero rectangle means the whole surface here, whereas Copy refuses it as empty.
  const Rect to = toIn.AllZero() ? Rect{0, 0, dest.width, dest.height} : toIn;
  const Rect from = fromIn.AllZero() ? Rect{0, 0, src.width, src.height} : fromIn;
  if (!Fits(to.left, to.top, to.right, to.bottom, dest) || !Fits(from.left, from.top, from.right, from.bottom, src)) {
    return CopyStatus::kRefused;
  }
  const int64_t dw = to.right - to.left;
  const int64_t dh = to.bottom - to.top;
  const int64_t sw = from.right - from.left;
  const int64_t sh = from.bottom - from.top;
  for (int64_t dy = 0; dy < dh; ++dy) {
    for (int64_t dx = 0; dx < dw; ++dx) {
      // The source pixel under the destination pixel's centre.
      const int64_t sx = (2 * dx + 1) * sw / (2 * dw);
      // Two source rows over three destination rows give 0, 1, 1. The result stays below sh
      // because 2 * dy + 1 is less than 2 * dh.
      const int64_t sy = (2 * dy + 1) * sh / (2 * dh);
      const uint16_t p = src.At(from.left + sx, from.top + sy);
      if (!(keyed && IsKey(src, p))) dest.At(to.left + dx, to.top + dy) = p;
    }
  }
  return CopyStatus::kDone;
}

void DrawRoundedBox(Surface& dest, int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t cornerW,
                    int32_t cornerH, const BoxStyle& style) {
  const int64_t x1 = std::min(left, right);
  const int64_t x2 = std::max(left, right);
  const int64_t y1 = std::min(top, bottom);
  const int64_t y2 = std::max(top, bottom);
  // Corner sizes are whole ellipse diameters, so 10 gives a radius of 5. Negative sizes give
  // square corners, and the cap at half the box keeps opposite arcs from overlapping.
  const double rx = std::min(std::max(cornerW, 0) / 2.0, static_cast<double>(x2 - x1) / 2.0);
  const double ry = std::min(std::max(cornerH, 0) / 2.0, static_cast<double>(y2 - y1) / 2.0);
  const int64_t line = std::max(style.lineWidth, 1);
  for (int64_t row = std::max<int64_t>(y1, 0); row < std::min<int64_t>(y2, dest.height); ++row) {
    for (int64_t x = 0; x < dest.width; ++x) {
      const int64_t inset = Inset(row, y1, y2, rx, ry);
      if (x < x1 + inset || x >= x2 - inset) continue;  // outside the shape
      // Outline: within `line` of the top or bottom, or of the left or right edge of this row or
      // of any row within `line` of it.
      bool outline = row < y1 + line || row >= y2 - line;
      for (int64_t d = -line; d <= line && !outline; ++d) {
        const int64_t near = Inset(row + d, y1, y2, rx, ry);
        outline = x < x1 + near + line || x >= x2 - near - line;
      }
      // The outline wins over the fill; pixels a hatch or transparent fill leaves out keep their
      // old value.
      if (outline) {
        dest.At(x, row) = ToRgb565(style.outlineColour);
      } else if (style.fill == FillStyle::kSolid || Hatched(style.fill, x, row)) {
        dest.At(x, row) = ToRgb565(style.fillColour);
      }
    }
  }
}

}  // namespace zepa::reference
