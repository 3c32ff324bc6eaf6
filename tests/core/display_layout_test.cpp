// The display's arithmetic: where the screen lands on outputs of every common size, and how it is
// scaled there, by the sharp rule and the whole-pixel rule.
#include "core/display_layout.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace zepa {
namespace {

struct LayoutCase {
  int outputW;
  int outputH;
  bool integerScale;
  DisplayLayout expected;
};

constexpr LayoutCase kLayoutCases[] = {
    // The sharp rule: the largest centred 4:3 rectangle, nearest to the covering multiple, smooth down.
    {640, 480, false, {{0, 0, 640, 480}, 1, false}},
    {800, 600, false, {{0, 0, 800, 600}, 2, true}},
    {1024, 768, false, {{0, 0, 1024, 768}, 2, true}},
    {1280, 1024, false, {{0, 32, 1280, 960}, 2, false}},  // an exact multiple is shown as is
    {1366, 768, false, {{171, 0, 1024, 768}, 2, true}},
    {1600, 900, false, {{200, 0, 1200, 900}, 2, true}},
    {1920, 1080, false, {{240, 0, 1440, 1080}, 3, true}},
    {2560, 1440, false, {{320, 0, 1920, 1440}, 3, false}},
    {3840, 2160, false, {{480, 0, 2880, 2160}, 5, true}},
    {1280, 480, false, {{320, 0, 640, 480}, 1, false}},
    {641, 481, false, {{0, 0, 641, 481}, 2, true}},  // a hair above 1x still covers with 2x
    {1000, 1, false, {{499, 0, 1, 1}, 1, true}},     // rounded, never empty while anything fits
    {3, 1000, false, {{0, 499, 3, 2}, 1, true}},
    // Smaller than the screen: the screen itself smoothed down, whatever the rule.
    {320, 240, false, {{0, 0, 320, 240}, 1, true}},
    {320, 240, true, {{0, 0, 320, 240}, 1, true}},
    {639, 480, true, {{0, 0, 639, 479}, 1, true}},
    // The whole-pixel rule: the largest whole multiple that fits, centred, drawn as is.
    {640, 480, true, {{0, 0, 640, 480}, 1, false}},
    {1024, 768, true, {{192, 144, 640, 480}, 1, false}},
    {1366, 768, true, {{363, 144, 640, 480}, 1, false}},
    {1920, 1080, true, {{320, 60, 1280, 960}, 2, false}},
    {3840, 2160, true, {{640, 120, 2560, 1920}, 4, false}},
    // A minimised window: nothing to draw into.
    {0, 0, false, {{0, 0, 0, 0}, 1, false}},
    {-5, 480, true, {{0, 0, 0, 0}, 1, false}},
};

TEST(DisplayLayoutTest, PlacesAndScalesTheScreenForEveryOutput) {
  for (const LayoutCase& c : kLayoutCases) {
    SCOPED_TRACE(testing::Message() << c.outputW << "x" << c.outputH << (c.integerScale ? " integer" : " sharp"));
    const DisplayLayout layout = PlanDisplay(c.outputW, c.outputH, c.integerScale);
    EXPECT_EQ(layout.picture.x, c.expected.picture.x);
    EXPECT_EQ(layout.picture.y, c.expected.picture.y);
    EXPECT_EQ(layout.picture.w, c.expected.picture.w);
    EXPECT_EQ(layout.picture.h, c.expected.picture.h);
    EXPECT_EQ(layout.stepScale, c.expected.stepScale);
    EXPECT_EQ(layout.smoothStep, c.expected.smoothStep);
  }
}

TEST(DisplayLayoutTest, SharpPictureIsTheLargestCentred4By3ThatFits) {
  // Every output from tiny to 4K: inside the output, one side filled, 4:3 and centred to a pixel,
  // the step the smallest whole multiple that covers the picture.
  for (int w = 1; w <= 4000; w += 37) {
    for (int h = 1; h <= 2400; h += 29) {
      const DisplayLayout layout = PlanDisplay(w, h, false);
      const OutputRect& p = layout.picture;
      SCOPED_TRACE(testing::Message() << w << "x" << h);
      ASSERT_GE(p.x, 0);
      ASSERT_GE(p.y, 0);
      ASSERT_LE(p.x + p.w, w);
      ASSERT_LE(p.y + p.h, h);
      ASSERT_TRUE(p.w == w || p.h == h);
      ASSERT_LE(std::abs(p.w * 3 - p.h * 4), 4);
      ASSERT_LE(std::abs((w - p.w) - 2 * p.x), 1);
      ASSERT_LE(std::abs((h - p.h) - 2 * p.y), 1);
      const int k = layout.stepScale;
      ASSERT_GE(k * 640, p.w);
      ASSERT_GE(k * 480, p.h);
      if (k > 1) {
        ASSERT_TRUE((k - 1) * 640 < p.w || (k - 1) * 480 < p.h);
      }
      ASSERT_EQ(layout.smoothStep, p.w != k * 640 || p.h != k * 480);
    }
  }
}

TEST(DisplayLayoutTest, WindowIsTheLargestWholeMultipleOfTheScreenThatFits) {
  EXPECT_EQ(WindowScale(1920, 1050), 2);
  EXPECT_EQ(WindowScale(1920, 1440), 3);
  EXPECT_EQ(WindowScale(1919, 1440), 2);
  EXPECT_EQ(WindowScale(1366, 740), 1);
  EXPECT_EQ(WindowScale(3840, 2100), 4);
  EXPECT_EQ(WindowScale(320, 240), 1);  // never below the screen's own size
  EXPECT_EQ(WindowScale(0, 0), 1);
}

}  // namespace
}  // namespace zepa
