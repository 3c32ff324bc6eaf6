// The RGB565 copy and box operations of our 2D layer. Every frame is built from these loops, so
// they work a row at a time: whole rows are moved with memcpy, keyed rows eight pixels at a time
// in vector lanes, and a scaled copy widens each source row it needs only once.
#include "core/draw_surface.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace zepa {

DrawSurface::DrawSurface(int width, int height)
    : width_(width), height_(height), pixels_(static_cast<size_t>(width) * height, 0) {}

DrawSurface::DrawSurface(Picture&& picture)
    : width_(picture.width), height_(picture.height), pixels_(std::move(picture.pixels)) {}

void DrawSurface::SetColorKey(uint16_t low, uint16_t high) {
  hasKey_ = true;
  keyLow_ = low;
  keyHigh_ = high;
}

namespace {

// Eight pixels in one vector register; the compiler's vector extension keeps this the same code
// on every target, and it is vectorised even where the optimiser would not do it by itself.
constexpr int kLanes = 8;
typedef uint16_t Lanes __attribute__((vector_size(16)));

Lanes Load(const uint16_t* p) {
  Lanes v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

void Store(uint16_t* p, Lanes v) { std::memcpy(p, &v, sizeof v); }

// A source colour key low..high: p is a key when p - low, wrapping, is at most high - low. An
// empty range (high below low) keys nothing and is never made into one of these.
struct Key {
  uint16_t low;
  uint16_t span;
  bool Scalar(uint16_t p) const { return static_cast<uint16_t>(p - low) <= span; }
  // All ones in the lanes that hold a key.
  Lanes Vector(Lanes p) const { return reinterpret_cast<Lanes>((p - (Lanes{} + low)) <= (Lanes{} + span)); }
};

// Black alone, the key of every sheet the game draws keyed: one comparison a lane.
struct BlackKey {
  static bool Scalar(uint16_t p) { return p == 0; }
  static Lanes Vector(Lanes p) { return reinterpret_cast<Lanes>(p == Lanes{}); }
};

// Copies n pixels from `from` to `to`, leaving the destination where the source holds a key.
// A row of eight or more ends with one vector laid over the last eight pixels: pixels done twice
// come out the same, since the merge looks only at the source.
template <typename K>
void KeyedRow(uint16_t* to, const uint16_t* from, int n, K key) {
  if (n < kLanes) {
    for (int i = 0; i < n; ++i) {
      if (!key.Scalar(from[i])) to[i] = from[i];
    }
    return;
  }
  const auto merge = [&](int i) {
    const Lanes p = Load(from + i);
    const Lanes keep = key.Vector(p);
    Store(to + i, (p & ~keep) | (Load(to + i) & keep));
  };
  int i = 0;
  for (; i + kLanes <= n; i += kLanes) merge(i);
  if (i < n) merge(n - kLanes);
}

// How many of n pixels are keys, as none, some or all.
enum class Keys { kNone, kSome, kAll };

template <typename K>
Keys CountKeys(const uint16_t* row, int n, K key) {
  bool any = false;
  bool all = true;
  int i = 0;
  if (n >= kLanes) {
    Lanes anyLanes{};
    Lanes allLanes = Lanes{} + 0xFFFF;
    const auto look = [&](int at) {
      const Lanes k = key.Vector(Load(row + at));
      anyLanes |= k;
      allLanes &= k;
    };
    for (; i + kLanes <= n; i += kLanes) look(i);
    if (i < n) look(n - kLanes);
    for (int lane = 0; lane < kLanes; ++lane) {
      any = any || anyLanes[lane] != 0;
      all = all && allLanes[lane] != 0;
    }
  } else {
    for (; i < n; ++i) {
      const bool k = key.Scalar(row[i]);
      any = any || k;
      all = all && k;
    }
  }
  return all ? Keys::kAll : (any ? Keys::kSome : Keys::kNone);
}

// floor((2 i + 1) * numerator / (2 * denominator)) for i = start, start + 1, ..., stepped without
// dividing: the nearest-sampling index of destination pixel i.
class CentreSampler {
 public:
  CentreSampler(int numerator, int denominator, int start = 0)
      : den_(2 * static_cast<int64_t>(denominator)),
        quotient_((2 * static_cast<int64_t>(start) + 1) * numerator / den_),
        remainder_((2 * static_cast<int64_t>(start) + 1) * numerator % den_),
        stepQuotient_((2 * static_cast<int64_t>(numerator)) / den_),
        stepRemainder_((2 * static_cast<int64_t>(numerator)) % den_) {}
  int Index() const { return static_cast<int>(quotient_); }
  void Next() {
    quotient_ += stepQuotient_;
    remainder_ += stepRemainder_;
    if (remainder_ >= den_) {
      ++quotient_;
      remainder_ -= den_;
    }
  }

 private:
  int64_t den_;
  int64_t quotient_;
  int64_t remainder_;
  int64_t stepQuotient_;
  int64_t stepRemainder_;
};

constexpr int kMaxRun = 4096;  // widest band of a scaled row done at once; wider rows take several

// Eight copies of one pixel.
Lanes Splat(uint16_t p) { return Lanes{} + p; }

// Sets the n >= 8 pixels from `to` on to p, the last vector laid over the end of the run.
void FillRun(uint16_t* to, int n, Lanes p) {
  int i = 0;
  for (; i + 4 * kLanes <= n; i += 4 * kLanes) {
    Store(to + i, p);
    Store(to + i + kLanes, p);
    Store(to + i + 2 * kLanes, p);
    Store(to + i + 3 * kLanes, p);
  }
  for (; i + kLanes <= n; i += kLanes) Store(to + i, p);
  if (i < n) Store(to + n - kLanes, p);
}

// A scaled copy, row by row, with nearest sampling through a table of source columns.
//
// Enlarging (dw >= sw), every source column is read, by a run of neighbouring destination
// columns. A source row is then widened by filling runs, one vector store each, spilling up to
// seven pixels into the next run, which is filled after it and overwrites the spill; a row of
// nothing but key is never widened at all. When every run is at least eight pixels long, a row
// that mixes key and colour is laid down run by run without reading the destination: a key run
// is passed over.
// Shrinking, the source row is gathered through the table. Either way a widened row serves every
// destination row that reads it.
//
// This does one band of at most kMaxRun destination columns, from column `first` of dw on.
template <typename K>
void ScaledBand(uint16_t* destRow, int destPitch, int first, int run, int dw, int dh, const uint16_t* srcTopLeft,
                int srcPitch, int sw, int sh, const K* key) {
  int32_t column[kMaxRun];
  CentreSampler columns(sw, dw, first);
  // Source columns counted from the band's first one, so that enlarging, run j reads column j.
  const int base = columns.Index();
  srcTopLeft += base;
  for (int dx = 0; dx < run; ++dx, columns.Next()) column[dx] = columns.Index() - base;

  const bool enlarging = dw >= sw;
  // Enlarging: source column j covers destination columns runStart[j] .. runStart[j + 1] - 1.
  int32_t runStart[kMaxRun + 1];
  int runs = 0;
  int shortestRun = run;
  if (enlarging) {
    for (int dx = 0; dx < run; ++dx) {
      if (dx == 0 || column[dx] != column[dx - 1]) runStart[runs++] = dx;
    }
    runStart[runs] = run;
    for (int j = 0; j < runs; ++j) shortestRun = std::min(shortestRun, runStart[j + 1] - runStart[j]);
  }
  const bool byRuns = enlarging && key != nullptr && shortestRun >= kLanes;

  uint16_t wide[kMaxRun + kLanes];
  CentreSampler rows(sh, dh);
  int widened = -1;
  const uint16_t* srcRow = srcTopLeft;
  Keys keys = Keys::kNone;
  for (int dy = 0; dy < dh; ++dy, rows.Next(), destRow += destPitch) {
    const int sy = rows.Index();
    if (sy != widened) {
      widened = sy;
      srcRow = srcTopLeft + static_cast<size_t>(sy) * srcPitch;
      if (enlarging) {
        if (key != nullptr) keys = CountKeys(srcRow, runs, *key);
        if (keys == Keys::kNone || (keys == Keys::kSome && !byRuns)) {
          for (int j = 0; j < runs; ++j) {
            const Lanes p = Splat(srcRow[j]);
            for (int x = runStart[j]; x < runStart[j + 1]; x += kLanes) Store(wide + x, p);
          }
        }
      } else {
        for (int dx = 0; dx < run; ++dx) wide[dx] = srcRow[column[dx]];
        if (key != nullptr) keys = CountKeys(wide, run, *key);
      }
    }
    if (keys == Keys::kAll) continue;  // nothing but key leaves the destination as it was
    if (keys == Keys::kNone) {
      std::memcpy(destRow, wide, static_cast<size_t>(run) * sizeof(uint16_t));
    } else if (byRuns) {
      for (int j = 0; j < runs; ++j) {
        if (!key->Scalar(srcRow[j])) FillRun(destRow + runStart[j], runStart[j + 1] - runStart[j], Splat(srcRow[j]));
      }
    } else {
      KeyedRow(destRow, wide, run, *key);
    }
  }
}

template <typename K>
void ScaledRows(uint16_t* destRow, int destPitch, int dw, int dh, const uint16_t* srcTopLeft, int srcPitch, int sw,
                int sh, const K* key) {
  for (int first = 0; first < dw; first += kMaxRun) {
    ScaledBand(destRow + first, destPitch, first, std::min(dw - first, kMaxRun), dw, dh, srcTopLeft, srcPitch, sw, sh,
               key);
  }
}

// A rectangle in 64-bit arithmetic, where no sum or difference of 32-bit edges can overflow.
struct Box {
  int64_t left, top, right, bottom;
};

Box Widen(const Rect& r) { return Box{r.left, r.top, r.right, r.bottom}; }

// The one test of every copy: a rectangle that is not empty and lies wholly inside the surface.
bool Fits(const Box& b, int width, int height) {
  return b.right > b.left && b.bottom > b.top && b.left >= 0 && b.top >= 0 && b.right <= width && b.bottom <= height;
}

}  // namespace

CopyStatus DrawSurface::CopyOpaque(int32_t x, int32_t y, const DrawSurface& src, const Rect& from) {
  return Copy(x, y, src, from, false);
}

CopyStatus DrawSurface::CopyKeyed(int32_t x, int32_t y, const DrawSurface& src, const Rect& from) {
  return Copy(x, y, src, from, true);
}

CopyStatus DrawSurface::CopyScaled(const Rect& to, const DrawSurface& src, const Rect& from) {
  return Scale(to, src, from, false);
}

CopyStatus DrawSurface::CopyScaledKeyed(const Rect& to, const DrawSurface& src, const Rect& from) {
  return Scale(to, src, from, true);
}

CopyStatus DrawSurface::Copy(int32_t x, int32_t y, const DrawSurface& src, const Rect& srcRect, bool keyedCopy) {
  if (Empty() || src.Empty()) return CopyStatus::kNoSurface;
  const Box from = Widen(srcRect);
  const Box dest{x, y, x + (from.right - from.left), y + (from.bottom - from.top)};
  if (!Fits(from, src.width_, src.height_) || !Fits(dest, width_, height_)) return CopyStatus::kRefused;
  const int w = srcRect.right - srcRect.left;
  const int h = srcRect.bottom - srcRect.top;
  const bool keyed = keyedCopy && src.hasKey_;
  const uint16_t* fromPixel = src.pixels_.data() + static_cast<size_t>(srcRect.top) * src.width_ + srcRect.left;
  uint16_t* to = pixels_.data() + static_cast<size_t>(y) * width_ + x;
  if (!keyed && w == width_ && w == src.width_) {
    // Whole rows of equally wide surfaces lie end to end: one copy for the lot.
    std::memcpy(to, fromPixel, static_cast<size_t>(w) * h * sizeof(uint16_t));
    return CopyStatus::kDone;
  }
  const auto copyRows = [&](auto key) {
    for (int row = 0; row < h; ++row, fromPixel += src.width_, to += width_) KeyedRow(to, fromPixel, w, key);
  };
  if (!keyed || src.keyHigh_ < src.keyLow_) {
    for (int row = 0; row < h; ++row, fromPixel += src.width_, to += width_) {
      std::memcpy(to, fromPixel, static_cast<size_t>(w) * sizeof(uint16_t));
    }
  } else if (src.keyLow_ == 0 && src.keyHigh_ == 0) {
    copyRows(BlackKey{});
  } else {
    copyRows(Key{src.keyLow_, static_cast<uint16_t>(src.keyHigh_ - src.keyLow_)});
  }
  return CopyStatus::kDone;
}

CopyStatus DrawSurface::Scale(const Rect& destIn, const DrawSurface& src, const Rect& srcIn, bool keyedCopy) {
  if (Empty() || src.Empty()) return CopyStatus::kNoSurface;
  const Rect dest = destIn.AllZero() ? Rect{0, 0, width_, height_} : destIn;
  const Rect from = srcIn.AllZero() ? Rect{0, 0, src.width_, src.height_} : srcIn;
  if (!Fits(Widen(dest), width_, height_) || !Fits(Widen(from), src.width_, src.height_)) return CopyStatus::kRefused;
  const int dw = dest.right - dest.left;
  const int dh = dest.bottom - dest.top;
  const int sw = from.right - from.left;
  const int sh = from.bottom - from.top;
  const bool keyed = keyedCopy && src.hasKey_;
  if (dw == sw && dh == sh && !keyed) return Copy(dest.left, dest.top, src, from, false);
  // Nearest sampling at pixel centres: destination column dx reads source column
  // floor((dx + 0.5) * sw / dw), and row dy reads row floor((dy + 0.5) * sh / dh).
  uint16_t* destRow = pixels_.data() + static_cast<size_t>(dest.top) * width_ + dest.left;
  const uint16_t* srcTopLeft = src.pixels_.data() + static_cast<size_t>(from.top) * src.width_ + from.left;
  if (!keyed || src.keyHigh_ < src.keyLow_) {
    ScaledRows<BlackKey>(destRow, width_, dw, dh, srcTopLeft, src.width_, sw, sh, nullptr);
  } else if (src.keyLow_ == 0 && src.keyHigh_ == 0) {
    const BlackKey key;
    ScaledRows(destRow, width_, dw, dh, srcTopLeft, src.width_, sw, sh, &key);
  } else {
    const Key key{src.keyLow_, static_cast<uint16_t>(src.keyHigh_ - src.keyLow_)};
    ScaledRows(destRow, width_, dw, dh, srcTopLeft, src.width_, sw, sh, &key);
  }
  return CopyStatus::kDone;
}

namespace {

// Box arithmetic is 64-bit: edges, widths and outline offsets of any 32-bit arguments fit.
struct Span {
  int64_t left;
  int64_t right;  // exclusive
};

// Whether a row lies between the corners, where the box has its full width.
bool FlatRow(int64_t row, int64_t y1, int64_t y2, double ry) {
  const double yc = static_cast<double>(row) + 0.5;
  return !(ry > 0.0 && yc < static_cast<double>(y1) + ry) && !(ry > 0.0 && yc > static_cast<double>(y2) - ry);
}

// The horizontal extent of a rounded box in one row, from the corner ellipse.
Span RowSpan(int64_t row, int64_t x1, int64_t y1, int64_t x2, int64_t y2, double rx, double ry) {
  const double yc = static_cast<double>(row) + 0.5;
  const double top = static_cast<double>(y1) + ry;
  const double bottom = static_cast<double>(y2) - ry;
  double t = 0.0;
  if (ry > 0.0 && yc < top) {
    t = (top - yc) / ry;
  } else if (ry > 0.0 && yc > bottom) {
    t = (yc - bottom) / ry;
  }
  double inset = 0.0;
  if (t > 0.0) inset = rx * (1.0 - std::sqrt(std::max(0.0, 1.0 - t * t)));
  const int64_t px = std::llround(inset);
  return Span{x1 + px, x2 - px};
}

// Sets pixels [from, to) to one colour, eight at a time.
void FillSpan(uint16_t* pixels, int32_t from, int32_t to, uint16_t colour) {
  const int32_t n = to - from;
  if (n >= kLanes) {
    FillRun(pixels + from, n, Splat(colour));
  } else {
    for (int32_t x = from; x < to; ++x) pixels[x] = colour;
  }
}

// Which of the eight columns x mod 8 a hatch fills in a row with y mod 8 = v, as a bit mask
// (bit u for column u). The patterns are aligned to the surface, as hatch brushes are.
unsigned HatchColumns(FillStyle style, int32_t v) {
  const unsigned upward = 1u << ((7 - v) & 7);  // (u + v) mod 8 = 7
  const unsigned downward = 1u << v;            // u = v
  switch (style) {
    case FillStyle::kHorizontalLine:
      return v == 0 ? 0xFFu : 0u;
    case FillStyle::kVerticalLine:
      return 1u;
    case FillStyle::kUpwardDiagonal:
      return upward;
    case FillStyle::kDownwardDiagonal:
      return downward;
    case FillStyle::kCross:
      return v == 0 ? 0xFFu : 1u;
    case FillStyle::kDiagonalCross:
      return upward | downward;
    default:
      return 0u;
  }
}

// Sets the pixels of [from, to) whose column x mod 8 is in `columns`; from is never negative.
void FillHatchRun(uint16_t* pixels, int32_t from, int32_t to, unsigned columns, uint16_t colour) {
  if (columns == 0xFFu) {
    FillSpan(pixels, from, to, colour);
    return;
  }
  for (int32_t u = 0; u < 8; ++u) {
    if ((columns & (1u << u)) == 0) continue;
    for (int32_t x = from + ((u - from) & 7); x < to; x += 8) pixels[x] = colour;
  }
}

}  // namespace

void DrawSurface::DrawRoundedBox(int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t cornerW,
                                 int32_t cornerH, const BoxStyle& style) {
  if (Empty()) return;
  int64_t x1 = left;
  int64_t y1 = top;
  int64_t x2 = right;
  int64_t y2 = bottom;
  if (x2 < x1) std::swap(x1, x2);
  if (y2 < y1) std::swap(y1, y2);
  if (x2 == x1 || y2 == y1) return;
  const double rx = std::min(std::max(cornerW, 0) / 2.0, static_cast<double>(x2 - x1) / 2.0);
  const double ry = std::min(std::max(cornerH, 0) / 2.0, static_cast<double>(y2 - y1) / 2.0);
  const uint16_t fore = ToRgb565(style.outlineColour);
  const uint16_t fill = ToRgb565(style.fillColour);
  const int64_t line = std::max(style.lineWidth, 1);

  const int64_t firstRow = std::max<int64_t>(y1, 0);
  const int64_t lastRow = std::min<int64_t>(y2, height_);  // exclusive
  // The rows between the corners, flatFirst .. flatLast, found by walking in from each end past
  // the corner rows only. A row whose neighbours within `line` all lie there needs no arcs. Each
  // walk gives up where its answer could no longer make a row on the surface flat.
  int64_t flatFirst = std::max(y1, firstRow - line);
  while (flatFirst < std::min(y2, lastRow - line) && !FlatRow(flatFirst, y1, y2, ry)) ++flatFirst;
  int64_t flatLast = std::min(y2 - 1, lastRow - 1 + line);
  while (flatLast >= std::max(flatFirst, firstRow + line) && !FlatRow(flatLast, y1, y2, ry)) --flatLast;
  for (int64_t row = firstRow; row < lastRow; ++row) {
    const bool flat = row - line >= flatFirst && row + line <= flatLast;
    const Span span = flat ? Span{x1, x2} : RowSpan(row, x1, y1, x2, y2, rx, ry);
    // The outline is the band of `line` pixels inside the shape's edge; where the corner curve
    // steps sideways between rows, the step is outlined too, so the contour stays closed. The
    // corners only narrow away from the flat rows, so of the `line` rows above (or below) the
    // narrowest is the nearest or the farthest.
    int64_t innerLeft = span.left + line;
    int64_t innerRight = span.right - line;
    const bool edgeRow = row < y1 + line || row >= y2 - line;
    if (!edgeRow && !flat) {
      for (const int64_t d : {int64_t{1}, line}) {
        const Span above = RowSpan(row - d, x1, y1, x2, y2, rx, ry);
        const Span below = RowSpan(row + d, x1, y1, x2, y2, rx, ry);
        innerLeft = std::max({innerLeft, above.left + line, below.left + line});
        innerRight = std::min({innerRight, above.right - line, below.right - line});
      }
    }
    uint16_t* pixels = pixels_.data() + static_cast<size_t>(row) * width_;
    const auto from = static_cast<int32_t>(std::max<int64_t>(span.left, 0));
    const auto to = static_cast<int32_t>(std::min<int64_t>(span.right, width_));
    if (from >= to) continue;
    if (edgeRow || innerLeft >= innerRight) {
      FillSpan(pixels, from, to, fore);
      continue;
    }
    // Outline left of innerLeft and from innerRight on, the inside between.
    const auto insideFrom = static_cast<int32_t>(std::clamp<int64_t>(innerLeft, from, to));
    const auto insideTo = static_cast<int32_t>(std::clamp<int64_t>(innerRight, insideFrom, to));
    FillSpan(pixels, from, insideFrom, fore);
    FillSpan(pixels, insideTo, to, fore);
    if (style.fill == FillStyle::kSolid) {
      FillSpan(pixels, insideFrom, insideTo, fill);
    } else {
      FillHatchRun(pixels, insideFrom, insideTo, HatchColumns(style.fill, static_cast<int32_t>(row & 7)), fill);
    }
  }
}

}  // namespace zepa
