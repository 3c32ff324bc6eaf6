// Sharp scaling: precomputed taps per output column and row, rows scaled across once each.
#include "platform/sharp_scaler.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

#include "platform/host.h"

namespace zepa {

namespace {

// Mixes p and q in 256ths of q, two channels per multiplication: red and blue lie 16 bits apart,
// so each has 8 free bits above it for its product. With weight 128, channels of 0 and 255 give
// (255 * 128) >> 8 = 127. A weight above 256 would wrap `keep`.
uint32_t Blend(uint32_t p, uint32_t q, uint32_t weight) {
  const uint32_t keep = 256 - weight;
  const uint32_t redBlue = (((p & 0xFF00FFu) * keep + (q & 0xFF00FFu) * weight) >> 8) & 0xFF00FFu;
  const uint32_t green = (((p & 0x00FF00u) * keep + (q & 0x00FF00u) * weight) >> 8) & 0x00FF00u;
  return 0xFF000000u | redBlue | green;
}

}  // namespace

std::vector<SharpScaler::Tap> SharpScaler::Taps(int outSize, int screenSize, int stepScale) {
  std::vector<Tap> taps(static_cast<size_t>(std::max(outSize, 0)));
  const int steps = screenSize * stepScale;  // the nearest-sampled intermediate's size
  // For an outSize of 0 the loop never runs, so the quotient is not used.
  const double ratio = static_cast<double>(steps) / outSize;
  for (int i = 0; i < outSize; ++i) {
    // Bilinear sampling between intermediate pixel centres, clamped at the borders; each
    // intermediate pixel is screen pixel index / stepScale.
    const double v = std::clamp((i + 0.5) * ratio - 0.5, 0.0, static_cast<double>(steps - 1));
    const int a = std::min(static_cast<int>(v), steps - 1);
    const int b = std::min(a + 1, steps - 1);
    // With 4 screen pixels, stepScale 2 and 6 output pixels, the ratio is 8 / 6. Output pixel 1
    // falls at v = 1.5, so a = 1, b = 2, weight 128: an even mix of screen pixels 0 and 1. Output
    // pixel 0 falls at about 0.17, where a and b both belong to screen pixel 0.
    const auto weight = static_cast<int>(std::lround((v - a) * 256));
    Tap tap{static_cast<uint16_t>(a / stepScale), static_cast<uint16_t>(b / stepScale), static_cast<uint16_t>(weight)};
    // Weight 0 means a plain copy of `first`, which spares Scale the second row and the blend.
    // Rounding can also give 256, which is `second` alone.
    if (tap.first == tap.second || tap.weight == 0) {
      tap.weight = 0;
    } else if (tap.weight == 256) {
      tap.first = tap.second;
      tap.weight = 0;
    }
    taps[static_cast<size_t>(i)] = tap;
  }
  return taps;
}

// Has to run before Scale, and again whenever the picture size, step or pixel order changes.
// stepScale is raised to 1 because Taps divides by it.
void SharpScaler::Plan(int pictureWidth, int pictureHeight, int stepScale, PixelOrder order) {
  order_ = order;
  stepScale = std::max(stepScale, 1);
  columns_ = Taps(pictureWidth, kScreenWidth, stepScale);
  rows_ = Taps(pictureHeight, kScreenHeight, stepScale);
  screenRow_.assign(kScreenWidth, 0);
  scaledRows_.assign(columns_.size() * 2, 0);
  cachedRow_[0] = cachedRow_[1] = -1;
}

const uint32_t* SharpScaler::ScaledRow(const uint16_t* screen, int screenPitch, int row) {
  const size_t width = columns_.size();
  for (int slot = 0; slot < 2; ++slot) {
    // Picture rows that share a screen row, as when scaling up, find it here already scaled.
    if (cachedRow_[slot] == row) {
      recentSlot_ = slot;
      return scaledRows_.data() + slot * width;
    }
  }
  // The row asked for just before may still be in use (the upper row of a blend): keep it.
  const int slot = recentSlot_ ^ 1;
  recentSlot_ = slot;
  cachedRow_[slot] = row;
  const uint16_t* in = screen + static_cast<ptrdiff_t>(row) * screenPitch;
  for (int x = 0; x < kScreenWidth; ++x) {
    const uint32_t c = in[x];
    const uint32_t r = c >> 11;
    const uint32_t g = (c >> 5) & 63;
    const uint32_t b = c & 31;
    const uint32_t high = order_ == PixelOrder::kRedHigh ? r : b;
    const uint32_t low = order_ == PixelOrder::kRedHigh ? b : r;
    // The top bits are repeated below, so that full scale stays full scale: a 5-bit 31 becomes 248
    // | 7 = 255, and 16 becomes 128 | 4 = 132.
    screenRow_[x] = 0xFF000000u | ((high << 3 | high >> 2) << 16) | ((g << 2 | g >> 4) << 8) | (low << 3 | low >> 2);
  }
  uint32_t* out = scaledRows_.data() + slot * width;
  for (size_t x = 0; x < width; ++x) {
    const Tap& t = columns_[x];
    out[x] = t.weight == 0 ? screenRow_[t.first] : Blend(screenRow_[t.first], screenRow_[t.second], t.weight);
  }
  return out;
}

// Both pitches count pixels, not bytes.
void SharpScaler::Scale(const uint16_t* screen, int screenPitch, uint32_t* out, int outPitch) {
  // A new screen: nothing scaled from the last one may be reused.
  cachedRow_[0] = cachedRow_[1] = -1;
  const size_t width = columns_.size();
  for (size_t y = 0; y < rows_.size(); ++y) {
    const Tap& t = rows_[y];
    uint32_t* line = out + static_cast<ptrdiff_t>(y) * outPitch;
    const uint32_t* first = ScaledRow(screen, screenPitch, t.first);
    if (t.weight == 0) {
      std::memcpy(line, first, width * sizeof(uint32_t));
      continue;
    }
    // This call cannot overwrite `first`: the call above made its slot the recent one, and a miss
    // fills the other.
    const uint32_t* second = ScaledRow(screen, screenPitch, t.second);
    for (size_t x = 0; x < width; ++x) line[x] = Blend(first[x], second[x], t.weight);
  }
}

}  // namespace zepa
