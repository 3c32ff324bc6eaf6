// What the front-end tests share: a headless program over the coordinate-encoding test pictures,
// keys held through the host, and the pixels each picture would put on the screen.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

#include "app/program.h"
#include "game/frontend/front_end.h"
#include "input/keyboard_codes.h"
#include "support/test_support.h"

namespace zepa::test {

inline uint16_t SheetPixel(int x, int y) { return Rgb888To565(SheetColour(x, y)); }
inline uint16_t BackPixel(int x, int y) { return Rgb888To565(BackColour(x, y)); }
// The backdrop cell (16 x 16 at 32, 208) stretched over the screen, as it shows at (x, y).
inline uint16_t BackdropCellPixel(int x, int y) { return SheetPixel(32 + x / 40, 208 + y / 30); }

// True when a pixel is one of the sheet's pixels inside the w x h block at (sx, sy).
inline bool FromSheetRect(uint16_t pixel, int sx, int sy, int w, int h) {
  for (int y = sy; y < sy + h; ++y) {
    for (int x = sx; x < sx + w; ++x) {
      if (pixel == SheetPixel(x, y)) return true;
    }
  }
  return false;
}

inline const uint16_t kPanelFill565 = ToRgb565(Rgb(255, 196, 95));
inline const uint16_t kPanelOutline565 = ToRgb565(Rgb(190, 80, 50));
inline const uint16_t kCursorOutline565 = ToRgb565(Rgb(100, 80, 100));

// Random numbers a frame's words take: two per character.
inline constexpr uint64_t kModeMenuDraws = 2 * (6 + 8 + 6 + 6 + 6);
inline constexpr uint64_t kOptionScreenDraws = 2 * (6 + 7 + 4 + 7 + 4 + 2 + 6);

// Thrown from a frame hook when a scripted session runs far longer than it should, so a fault
// shows as a failure instead of a test that never ends.
struct FrameLimitReached {};
inline void CheckFrameLimit(uint64_t frame, uint64_t limit = 2000) {
  if (frame > limit) throw FrameLimitReached{};
}

class FrontEndTest : public ::testing::Test {
 public:
  explicit FrontEndTest(bool writePictures = true) : hp(writePictures) {
    if (writePictures) hp.LoadSheets();
    input.PlayerDevice[1] = KeySet1;
    input.PlayerDevice[2] = KeySet2;
  }

  void Hold(uint8_t key, bool down = true) { hp.host.Keys().SetKey(key, down); }
  void Release(uint8_t key) { Hold(key, false); }
  void ClearBackBuffer() {
    DrawSurface& back = p.graphics.BackBuffer();
    std::fill(back.Pixels(), back.Pixels() + kScreenWidth * kScreenHeight, uint16_t{0});
  }
  uint16_t Back(int x, int y) const { return p.graphics.BackBuffer().At(x, y); }
  uint16_t Shown(int x, int y) const {
    return hp.host.LastFrame()[static_cast<size_t>(y) * kScreenWidth + static_cast<size_t>(x)];
  }
  // True when the w x h block at (x, y) of the back buffer is the sheet's block at (sx, sy).
  bool BackBlockIsSheet(int x, int y, int sx, int sy, int w, int h) const {
    for (int v = 0; v < h; ++v) {
      for (int u = 0; u < w; ++u) {
        if (Back(x + u, y + v) != SheetPixel(sx + u, sy + v)) return false;
      }
    }
    return true;
  }
  uint64_t Frames() const { return hp.host.PresentedFrames(); }

  HeadlessProgram hp;
  Program& p = *hp.program;
  FrontEndState& fe = p.frontEnd;
  Input& input = p.input;
  const MenuTables menus = p.Menus();
  // For frames in which no match may start.
  const MatchRunner noMatch = [] { ADD_FAILURE() << "a match was started"; };
};

}  // namespace zepa::test
