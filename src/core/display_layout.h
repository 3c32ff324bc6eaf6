// Where the 640 x 480 screen lands on an output of any size, and how it gets there: the pure
// arithmetic of the display, kept apart from SDL so it can be tested on its own.
#pragma once

namespace zepa {

struct OutputRect {
  int x = 0;
  int y = 0;
  int w = 0;
  int h = 0;
  friend bool operator==(const OutputRect&, const OutputRect&) = default;
};

struct DisplayLayout {
  OutputRect picture;  // where the screen is shown, in output pixels; empty when nothing fits
  // The screen is first drawn with nearest sampling at this whole multiple of its size...
  int stepScale = 1;
  // ...and then, unless that already is the picture's size, taken to the picture with one linear
  // step. With stepScale 1 and a smooth step, the screen itself is smoothed down (small outputs).
  bool smoothStep = false;
  friend bool operator==(const DisplayLayout&, const DisplayLayout&) = default;
};

// The default ("sharp") rule: the largest 4:3 rectangle that fits the output, centred, reached by
// whole-pixel scaling to the smallest multiple that covers it and one smooth step down, so pixel
// edges stay hard and no row or column is doubled unevenly. With integerScale the picture is the
// largest whole multiple that fits, centred, drawn as is; an output smaller than the screen
// itself is smoothed down with the sharp rule either way.
DisplayLayout PlanDisplay(int outputWidth, int outputHeight, bool integerScale);

// The whole multiple of the screen's size a new window gets: the largest that fits the desktop's
// usable area, and at least 1.
int WindowScale(int usableWidth, int usableHeight);

}  // namespace zepa
