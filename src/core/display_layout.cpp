// The display's arithmetic: picture rectangle and scaling steps for an output size.
#include "core/display_layout.h"

#include <algorithm>
#include <cstdint>

#include "core/screen.h"

namespace zepa {

namespace {

// a * b / c rounded to the nearest integer, in 64 bits so no output size can overflow.
int MulDivRound(int a, int b, int c) {
  return static_cast<int>((static_cast<int64_t>(a) * b * 2 + c) / (static_cast<int64_t>(c) * 2));
}

OutputRect Centred(int outputWidth, int outputHeight, int w, int h) {
  return {(outputWidth - w) / 2, (outputHeight - h) / 2, w, h};
}

}  // namespace

DisplayLayout PlanDisplay(int outputWidth, int outputHeight, bool integerScale) {
  DisplayLayout layout;
  if (outputWidth <= 0 || outputHeight <= 0) return layout;
  if (integerScale) {
    const int scale = std::min(outputWidth / kScreenWidth, outputHeight / kScreenHeight);
    if (scale >= 1) {
      layout.picture = Centred(outputWidth, outputHeight, kScreenWidth * scale, kScreenHeight * scale);
      layout.stepScale = scale;
      return layout;
    }
  }
  // Bars only on the long sides: the picture takes the whole of the shorter dimension.
  int w = outputWidth;
  int h = outputHeight;
  if (static_cast<int64_t>(outputWidth) * kScreenHeight >= static_cast<int64_t>(outputHeight) * kScreenWidth) {
    w = MulDivRound(outputHeight, kScreenWidth, kScreenHeight);
  } else {
    h = MulDivRound(outputWidth, kScreenHeight, kScreenWidth);
  }
  if (w <= 0 || h <= 0) return layout;
  layout.picture = Centred(outputWidth, outputHeight, w, h);
  const int step = std::max({1, (w + kScreenWidth - 1) / kScreenWidth, (h + kScreenHeight - 1) / kScreenHeight});
  layout.stepScale = step;
  layout.smoothStep = w != kScreenWidth * step || h != kScreenHeight * step;
  return layout;
}

int WindowScale(int usableWidth, int usableHeight) {
  return std::max(1, std::min(usableWidth / kScreenWidth, usableHeight / kScreenHeight));
}

}  // namespace zepa
