// The menu panels at rest: where they stand, what of them shows, and that they hide what is below.
#include "graphics/menu_panels.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "support/test_support.h"

namespace zepa {
namespace {

constexpr uint16_t kBelow = 0x0842;  // stands for the moving pattern under the panels
const uint16_t kFill = ToRgb565(Rgb(255, 196, 95));
const uint16_t kOutline = ToRgb565(Rgb(190, 80, 50));

class MenuPanelsTest : public ::testing::Test {
 protected:
  MenuPanelsTest() : graphics(host) {
    DrawSurface& back = graphics.BackBuffer();
    std::fill(back.Pixels(), back.Pixels() + kScreenWidth * kScreenHeight, kBelow);
    DrawMenuPanels(graphics);
  }
  uint16_t At(int x, int y) const { return graphics.BackBuffer().At(x, y); }

  HeadlessHost host;
  Graphics graphics;
};

TEST_F(MenuPanelsTest, OnlyTheOnScreenRowsOfBothPanelsAreDrawn) {
  for (int y = 0; y < kScreenHeight; ++y) {
    SCOPED_TRACE(y);
    const bool panelRow = y < 60 || y >= 100;
    for (int x = 0; x < kScreenWidth; ++x) {
      const uint16_t v = At(x, y);
      if (!panelRow || x < 30 || x >= 260) {
        ASSERT_EQ(v, kBelow) << "x " << x;
      } else if (x >= 40 && x < 250) {
        // Away from the corners every pixel belongs to the panel: the solid fill hides the pattern.
        ASSERT_TRUE(v == kFill || v == kOutline) << "x " << x;
      }
    }
  }
}

TEST_F(MenuPanelsTest, EdgesAndCornersOfTheVisibleParts) {
  constexpr struct {
    const char* name;
    int x, y;
    bool outline;  // otherwise fill
  } kPoints[] = {
      {"tab, left edge at the top of the screen", 30, 0, true},
      {"tab, right edge at the top of the screen", 259, 0, true},
      {"tab, inside at the top of the screen", 145, 0, false},
      {"tab, bottom edge", 145, 59, true},
      {"tab, inside", 145, 30, false},
      {"column, top edge", 145, 100, true},
      {"column, inside", 145, 300, false},
      {"column, left edge at the bottom of the screen", 30, 479, true},
      {"column, right edge at the bottom of the screen", 259, 479, true},
      {"column, inside at the bottom of the screen", 145, 479, false},
  };
  for (const auto& p : kPoints) {
    SCOPED_TRACE(p.name);
    EXPECT_EQ(At(p.x, p.y), p.outline ? kOutline : kFill);
  }
  // The edges that lie on the screen have rounded corners; the others are cut straight.
  EXPECT_EQ(At(30, 59), kBelow);
  EXPECT_EQ(At(259, 59), kBelow);
  EXPECT_EQ(At(30, 100), kBelow);
  EXPECT_EQ(At(259, 100), kBelow);
}

}  // namespace
}  // namespace zepa
