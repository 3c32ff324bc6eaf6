// Sharp scaling on the processor: the same picture as nearest sampling to a whole multiple and
// one bilinear step down, hard edges (never two blended pixels side by side when enlarging), and
// plain copies at whole multiples.
#include "core/sharp_scaler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "core/display_layout.h"
#include "core/screen.h"

namespace zepa {
namespace {

constexpr int kPitch = kScreenWidth + 8;  // pitches wider than a row are honoured

uint16_t Pattern(int x, int y) { return static_cast<uint16_t>((x * 2654435761u) ^ (y * 40503u) ^ (x * y)); }

std::vector<uint16_t> Screen(uint16_t (*pixel)(int, int)) {
  std::vector<uint16_t> screen(static_cast<size_t>(kPitch) * kScreenHeight, 0xFFFF);
  for (int y = 0; y < kScreenHeight; ++y) {
    for (int x = 0; x < kScreenWidth; ++x) screen[static_cast<size_t>(y) * kPitch + x] = pixel(x, y);
  }
  return screen;
}

double Channel(uint16_t c, int channel) {
  if (channel == 0) return ((c >> 11) << 3) | ((c >> 11) >> 2);
  if (channel == 1) return (((c >> 5) & 63) << 2) | (((c >> 5) & 63) >> 4);
  return ((c & 31) << 3) | ((c & 31) >> 2);
}

// The two steps done the slow way: nearest to stepScale times the screen, then bilinear between
// pixel centres (clamped at the borders) down to the picture.
double Reference(const std::vector<uint16_t>& screen, int w, int h, int step, int x, int y, int channel) {
  auto sample = [&](int outSize, int screenSize, int i, int& a, int& b, double& f) {
    const int steps = screenSize * step;
    const double v = std::clamp((i + 0.5) * steps / outSize - 0.5, 0.0, steps - 1.0);
    a = static_cast<int>(v);
    b = std::min(a + 1, steps - 1);
    f = v - a;
    a /= step;
    b /= step;
  };
  int x0, x1, y0, y1;
  double fx, fy;
  sample(w, kScreenWidth, x, x0, x1, fx);
  sample(h, kScreenHeight, y, y0, y1, fy);
  auto at = [&](int sx, int sy) { return Channel(screen[static_cast<size_t>(sy) * kPitch + sx], channel); };
  const double top = at(x0, y0) * (1 - fx) + at(x1, y0) * fx;
  const double bottom = at(x0, y1) * (1 - fx) + at(x1, y1) * fx;
  return top * (1 - fy) + bottom * fy;
}

std::vector<uint32_t> Scaled(const std::vector<uint16_t>& screen, int w, int h, int step, int outPitch) {
  SharpScaler scaler;
  scaler.Plan(w, h, step);
  std::vector<uint32_t> out(static_cast<size_t>(outPitch) * h, 0);
  scaler.Scale(screen.data(), kPitch, out.data(), outPitch);
  return out;
}

TEST(SharpScalerTest, MatchesNearestToAWholeMultipleThenOneSmoothStep) {
  const std::vector<uint16_t> screen = Screen(Pattern);
  struct Size {
    int w, h;
  };
  for (const Size size : {Size{800, 600}, Size{1024, 768}, Size{1200, 900}, Size{1440, 1080}, Size{320, 240},
                          Size{641, 481}, Size{100, 75}}) {
    const DisplayLayout layout = PlanDisplay(size.w, size.h, false);
    ASSERT_TRUE(layout.smoothStep);
    const int step = layout.stepScale;
    SCOPED_TRACE(testing::Message() << size.w << "x" << size.h << " from " << step << "x");
    const int outPitch = size.w + 3;
    const std::vector<uint32_t> out = Scaled(screen, size.w, size.h, step, outPitch);
    int worst = 0;
    for (int y = 0; y < size.h; ++y) {
      for (int x = 0; x < size.w; ++x) {
        const uint32_t p = out[static_cast<size_t>(y) * outPitch + x];
        const int got[3] = {static_cast<int>(p >> 16 & 255), static_cast<int>(p >> 8 & 255), static_cast<int>(p & 255)};
        for (int c = 0; c < 3; ++c) {
          const int want = static_cast<int>(std::lround(Reference(screen, size.w, size.h, step, x, y, c)));
          worst = std::max(worst, std::abs(got[c] - want));
        }
      }
      ASSERT_EQ(out[static_cast<size_t>(y) * outPitch + size.w], 0u) << "wrote past the row, y " << y;
    }
    // The blend weights are in 256ths, done per axis: a rounding step or two at most.
    EXPECT_LE(worst, 3);
  }
}

uint16_t Stripes(int x, int y) { return ((x + y / 7) % 2) != 0 ? 0xFFFF : 0x0000; }
uint16_t Columns(int x, int) { return (x / 2) % 2 != 0 ? 0xFFFF : 0x0000; }
uint16_t Rows(int, int y) { return (y / 2) % 2 != 0 ? 0xFFFF : 0x0000; }

TEST(SharpScalerTest, EdgesStayHardWhenEnlarging) {
  // Two-pixel stripes across and down (a one-pixel line just above 1x may be blended all
  // through): between two pure runs there is never more than one blended pixel.
  for (const bool across : {true, false}) {
    const std::vector<uint16_t> screen = Screen(across ? Columns : Rows);
    for (const int w : {700, 800, 1024, 1200, 1440, 1800, 2600}) {
      const int h = w * 3 / 4;
      const DisplayLayout layout = PlanDisplay(w, h, false);
      SCOPED_TRACE(testing::Message() << w << "x" << h << (across ? " across" : " down"));
      const std::vector<uint32_t> out = Scaled(screen, w, h, layout.stepScale, w);
      auto blended = [&](int x, int y) {
        const uint32_t p = out[static_cast<size_t>(y) * w + x] & 0xFFFFFF;
        return p != 0 && p != 0xFFFFFF;
      };
      int blends = 0;
      for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
          if (!blended(x, y)) continue;
          ++blends;
          const bool next = across ? x + 1 < w && blended(x + 1, y) : y + 1 < h && blended(x, y + 1);
          ASSERT_FALSE(next) << x << "," << y;
        }
      }
      EXPECT_GT(blends, 0);  // a scale that is no whole multiple does blend, a pixel wide
    }
  }
}

TEST(SharpScalerTest, AWholeMultipleIsAPlainCopy) {
  const std::vector<uint16_t> screen = Screen(Pattern);
  const std::vector<uint32_t> out = Scaled(screen, 1280, 960, 2, 1280);
  for (int y = 0; y < 960; y += 7) {
    for (int x = 0; x < 1280; ++x) {
      const uint16_t c = screen[static_cast<size_t>(y / 2) * kPitch + x / 2];
      const uint32_t want = 0xFF000000u | static_cast<uint32_t>(Channel(c, 0)) << 16 |
                            static_cast<uint32_t>(Channel(c, 1)) << 8 | static_cast<uint32_t>(Channel(c, 2));
      ASSERT_EQ(out[static_cast<size_t>(y) * 1280 + x], want) << x << "," << y;
    }
  }
}

TEST(SharpScalerTest, RedLowIsTheSamePictureWithRedAndBlueSwapped) {
  const std::vector<uint16_t> screen = Screen(Pattern);
  SharpScaler high;
  SharpScaler low;
  high.Plan(1200, 900, 2, PixelOrder::kRedHigh);
  low.Plan(1200, 900, 2, PixelOrder::kRedLow);
  std::vector<uint32_t> a(1200 * 900);
  std::vector<uint32_t> b(1200 * 900);
  high.Scale(screen.data(), kPitch, a.data(), 1200);
  low.Scale(screen.data(), kPitch, b.data(), 1200);
  for (size_t i = 0; i < a.size(); ++i) {
    const uint32_t swapped = (a[i] & 0xFF00FF00u) | (a[i] >> 16 & 0xFF) | (a[i] & 0xFF) << 16;
    ASSERT_EQ(b[i], swapped) << i;
  }
}

TEST(SharpScalerTest, HalfSizeAveragesEachTwoByTwo) {
  const std::vector<uint16_t> screen = Screen(Stripes);
  const std::vector<uint32_t> out = Scaled(screen, 320, 240, 1, 320);
  // Columns 2x and 2x + 1 are one black and one white stripe: every pixel is the middle grey.
  for (const uint32_t p : out) {
    for (const int shift : {0, 8, 16}) ASSERT_NEAR(static_cast<int>(p >> shift & 255), 128, 1);
  }
}

TEST(SharpScalerTest, BandByBandIsTheWholePicture) {
  // Bands that split blends between them, one-row bands, a band running past the bottom, and a
  // second screen scaled with the same scaler (nothing kept from the first).
  const std::vector<uint16_t> first = Screen(Stripes);
  const std::vector<uint16_t> second = Screen(Pattern);
  const int w = 1440;
  const int h = 1080;
  SharpScaler scaler;
  scaler.Plan(w, h, 3);
  std::vector<uint32_t> whole(static_cast<size_t>(w) * h);
  std::vector<uint32_t> banded(whole.size());
  for (const int bandRows : {1, 7, 64, 1000}) {
    SCOPED_TRACE(testing::Message() << bandRows << " rows a band");
    for (const auto* screen : {&first, &second}) {
      scaler.Scale(screen->data(), kPitch, whole.data(), w);
      for (int top = 0; top < h; top += bandRows) {
        scaler.ScaleRows(screen->data(), kPitch, top, bandRows, banded.data() + static_cast<size_t>(top) * w, w);
      }
      ASSERT_EQ(banded, whole);
    }
  }
}

}  // namespace
}  // namespace zepa
