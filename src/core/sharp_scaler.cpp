// Sharp scaling: precomputed taps per output column and row, rows scaled across once each; the
// loops are kept simple enough for the compiler to vectorise.
#include "core/sharp_scaler.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

#include "core/screen.h"

namespace zepa {

namespace {

// Scales the RGB565 screen to a 32-bit picture, blending only where an output pixel straddles two
// screen pixels. A plan made beforehand gives each output column and row its one or two source
// pixels and a weight out of 256. Drawing converts and scales a screen row across, keeps the last
// two such rows, and copies or blends them into output lines. Plan must run before any drawing.
// The two kept rows are known only by row number, so the entry points decide when to forget them.
uint32_t Blend(uint32_t p, uint32_t q, uint32_t weight) {
  const uint32_t keep = 256 - weight;
  // Red and blue share one multiplication: a channel is at most 255 * 256 = 65280, which fits the
  // 16 bits up to the next one.
  const uint32_t redBlue = (((p & 0xFF00FFu) * keep + (q & 0xFF00FFu) * weight) >> 8) & 0xFF00FFu;
  const uint32_t green = (((p & 0x00FF00u) * keep + (q & 0x00FF00u) * weight) >> 8) & 0x00FF00u;
  return 0xFF000000u | redBlue | green;
}

// Blend over whole rows, byte by byte: the same sums as Blend (alpha comes out 255 from two 255s),
// in a form the compiler turns into vector code.
void BlendRows(const uint32_t* __restrict p, const uint32_t* __restrict q, uint32_t weight, uint32_t* __restrict out,
               size_t width) {
  const auto* a = reinterpret_cast<const uint8_t*>(p);
  const auto* b = reinterpret_cast<const uint8_t*>(q);
  auto* o = reinterpret_cast<uint8_t*>(out);
  const auto w = static_cast<uint16_t>(weight);
  const auto keep = static_cast<uint16_t>(256 - weight);
  // The two weights add up to 256, so the sum stays within 65280 and the shift brings it back to a
  // byte. Each byte is treated alike, so the channel order does not matter.
  for (size_t i = 0; i < width * 4; ++i) o[i] = static_cast<uint8_t>((a[i] * keep + b[i] * w) >> 8);
}

}  // namespace

// Finds the source of each output pixel along one axis. For 640 pixels shown on 960 with stepScale
// 2 there are 1280 steps, 4/3 to a pixel. Output 0 samples at 0.17, steps 0 and 1, both screen
// pixel 0: a copy. Output 1 samples at 1.5, steps 1 and 2, screen pixels 0 and 1: weight 128.
// Output 2 samples at 2.83, steps 2 and 3: a copy of pixel 1.
std::vector<SharpScaler::Tap> SharpScaler::Taps(int outSize, int screenSize, int stepScale) {
  std::vector<Tap> taps(static_cast<size_t>(std::max(outSize, 0)));
  const int steps = screenSize * stepScale;  // the nearest-sampled intermediate's size
  const double ratio = static_cast<double>(steps) / outSize;
  for (int i = 0; i < outSize; ++i) {
    // Bilinear sampling between intermediate pixel centres, clamped at the borders; each
    // intermediate pixel is screen pixel index / stepScale.
    const double v = std::clamp((i + 0.5) * ratio - 0.5, 0.0, static_cast<double>(steps - 1));
    const int a = std::min(static_cast<int>(v), steps - 1);
    const int b = std::min(a + 1, steps - 1);
    const auto weight = static_cast<int>(std::lround((v - a) * 256));
    Tap tap{static_cast<uint16_t>(a / stepScale), static_cast<uint16_t>(b / stepScale), static_cast<uint16_t>(weight)};
    // Weight 0 means copy first. A weight left above 0 therefore always joins two neighbouring
    // pixels, second being first + 1.
    if (tap.first == tap.second || tap.weight == 0) {
      tap.weight = 0;
    } else if (tap.weight == 256) {
      // Rounding can lift the weight to 256, which is all second, so it becomes a plain copy of
      // that pixel.
      tap.first = tap.second;
      tap.weight = 0;
    }
    taps[static_cast<size_t>(i)] = tap;
  }
  return taps;
}

void SharpScaler::Plan(int pictureWidth, int pictureHeight, int stepScale, PixelOrder order) {
  order_ = order;
  stepScale = std::max(stepScale, 1);
  const std::vector<Tap> columns = Taps(pictureWidth, kScreenWidth, stepScale);
  columnFirst_.resize(columns.size());
  edgeColumn_.clear();
  edgeFirst_.clear();
  edgeWeight_.clear();
  for (size_t x = 0; x < columns.size(); ++x) {
    columnFirst_[x] = columns[x].first;
    if (columns[x].weight == 0) continue;
    // Blended columns are listed apart, in rising order, which the binary searches in ScaledRow
    // rely on.
    edgeColumn_.push_back(static_cast<uint16_t>(x));
    edgeFirst_.push_back(columns[x].first);
    edgeWeight_.push_back(columns[x].weight);
  }
  edgeLeft_.assign(edgeColumn_.size(), 0);
  edgeRight_.assign(edgeColumn_.size(), 0);
  rows_ = Taps(pictureHeight, kScreenHeight, stepScale);
  screenRow_.assign(kScreenWidth, 0);
  scaledRows_.assign(columns.size() * 2, 0);
  // No row is numbered -1, so both slots count as empty; rows scaled under the former plan would
  // have the wrong width or channel order.
  cachedRow_[0] = cachedRow_[1] = -1;
}

// Returns the start of a full-width row of which only firstColumn up to endColumn is filled. The
// slots remember neither the columns nor the screen, so the caller must empty them when either
// changes. The pointer outlasts one further call, not two.
const uint32_t* SharpScaler::ScaledRow(const uint16_t* screen, int screenPitch, int row, int firstColumn,
                                       int endColumn) {
  const size_t width = columnFirst_.size();
  for (int slot = 0; slot < 2; ++slot) {
    if (cachedRow_[slot] == row) {
      // A hit counts as recent too, so the next call writes to the other slot.
      recentSlot_ = slot;
      return scaledRows_.data() + slot * width;
    }
  }
  // The row asked for just before may still be in use (the upper row of a blend): keep it.
  const int slot = recentSlot_ ^ 1;
  recentSlot_ = slot;
  cachedRow_[slot] = row;
  const uint16_t* in = screen + static_cast<ptrdiff_t>(row) * screenPitch;
  const uint32_t highShift = order_ == PixelOrder::kRedHigh ? 16 : 0;
  const uint32_t lowShift = 16 - highShift;
  uint32_t* converted = screenRow_.data();
  // The screen pixels these columns read: each column's own and, for a blend, the next.
  const int screenEnd = std::min(columnFirst_[static_cast<size_t>(endColumn - 1)] + 2, kScreenWidth);
  // Converting only the span these columns read saves work when a narrow rectangle is drawn.
  for (int x = columnFirst_[static_cast<size_t>(firstColumn)]; x < screenEnd; ++x) {
    const uint32_t c = in[x];
    const uint32_t r = c >> 11;
    const uint32_t g = (c >> 5) & 63;
    const uint32_t b = c & 31;
    // The top bits are repeated below, so that full stays full: red 31 becomes 248 + 7 = 255, and
    // 16 becomes 128 + 4 = 132.
    converted[x] =
        0xFF000000u | (r << 3 | r >> 2) << highShift | (g << 2 | g >> 4) << 8 | (b << 3 | b >> 2) << lowShift;
  }
  uint32_t* out = scaledRows_.data() + slot * width;
  const uint16_t* first = columnFirst_.data();
  // Every column first gets its plain pixel; the blended ones are overwritten at the end.
  for (auto x = static_cast<size_t>(firstColumn); x < static_cast<size_t>(endColumn); ++x) out[x] = converted[first[x]];
  const auto edgeBegin =
      static_cast<size_t>(std::lower_bound(edgeColumn_.begin(), edgeColumn_.end(), static_cast<uint16_t>(firstColumn)) -
                          edgeColumn_.begin());
  const auto edgeEnd = static_cast<size_t>(
      std::lower_bound(edgeColumn_.begin(), edgeColumn_.end(), static_cast<uint16_t>(endColumn)) - edgeColumn_.begin());
  uint32_t* left = edgeLeft_.data();
  uint32_t* right = edgeRight_.data();
  const uint16_t* from = edgeFirst_.data();
  // Gathering the pairs, blending them and writing them back are separate loops, so the blend runs
  // over packed arrays.
  for (size_t i = edgeBegin; i < edgeEnd; ++i) {
    left[i] = converted[from[i]];
    // Stays inside the row, because a listed column has a second pixel right after its first.
    right[i] = converted[from[i] + 1];
  }
  const uint32_t* weight = edgeWeight_.data();
  for (size_t i = edgeBegin; i < edgeEnd; ++i) left[i] = Blend(left[i], right[i], weight[i]);
  const uint16_t* column = edgeColumn_.data();
  for (size_t i = edgeBegin; i < edgeEnd; ++i) out[column[i]] = left[i];
  return out;
}

void SharpScaler::Scale(const uint16_t* screen, int screenPitch, uint32_t* out, int outPitch) {
  ScaleRows(screen, screenPitch, 0, Height(), out, outPitch);
}

// Here out is the line of firstRow. Later bands reuse the kept rows, so they must show the same
// screen as the band that began at row 0, with no ScaleRect in between.
void SharpScaler::ScaleRows(const uint16_t* screen, int screenPitch, int firstRow, int rowCount, uint32_t* out,
                            int outPitch) {
  // A new screen: nothing scaled from the last one may be reused.
  if (firstRow <= 0) cachedRow_[0] = cachedRow_[1] = -1;
  ScaleArea(screen, screenPitch, std::max(firstRow, 0), std::min(firstRow + rowCount, Height()), 0, Width(), out,
            outPitch, firstRow);
}

// The ends are exclusive, and out is the top left of the whole picture, not of the rectangle.
void SharpScaler::ScaleRect(const uint16_t* screen, int screenPitch, int firstRow, int endRow, int firstColumn,
                            int endColumn, uint32_t* out, int outPitch) {
  // Rows scaled across for other columns, or from another screen, do not serve here.
  cachedRow_[0] = cachedRow_[1] = -1;
  ScaleArea(screen, screenPitch, std::max(firstRow, 0), std::min(endRow, Height()), std::max(firstColumn, 0),
            std::min(endColumn, Width()), out, outPitch, 0);
}

// Picks the output columns whose first pixel lies from screenFirst up to screenEnd, by searching
// the rising columnFirst_. In the 640 to 960 case the firsts run 0, 0, 1, 2, 2, 3, so pixel 2
// alone gives columns 3 up to 5. A column that only blends screenFirst in as its second pixel
// falls before the range.
void SharpScaler::ColumnsFrom(int screenFirst, int screenEnd, int& first, int& end) const {
  first =
      static_cast<int>(std::lower_bound(columnFirst_.begin(), columnFirst_.end(), screenFirst) - columnFirst_.begin());
  end = static_cast<int>(std::lower_bound(columnFirst_.begin(), columnFirst_.end(), screenEnd) - columnFirst_.begin());
}

void SharpScaler::ScaleArea(const uint16_t* screen, int screenPitch, int firstRow, int endRow, int firstColumn,
                            int endColumn, uint32_t* out, int outPitch, int outRow) {
  // ScaledRow looks up endColumn - 1, so an empty range must not reach it.
  if (firstColumn >= endColumn) return;
  const auto columns = static_cast<size_t>(endColumn - firstColumn);
  for (int y = firstRow; y < endRow; ++y) {
    const Tap& t = rows_[static_cast<size_t>(y)];
    // Rows count from outRow, the picture row that out stands for, while columns count from the
    // picture's left edge.
    uint32_t* line = out + static_cast<ptrdiff_t>(y - outRow) * outPitch + firstColumn;
    const uint32_t* first = ScaledRow(screen, screenPitch, t.first, firstColumn, endColumn) + firstColumn;
    if (t.weight == 0) {
      std::memcpy(line, first, columns * sizeof(uint32_t));
      continue;
    }
    // Asked for right after first, so it goes to the other slot and first stays valid for the
    // blend.
    const uint32_t* second = ScaledRow(screen, screenPitch, t.second, firstColumn, endColumn) + firstColumn;
    BlendRows(first, second, t.weight, line, columns);
  }
}

}  // namespace zepa
