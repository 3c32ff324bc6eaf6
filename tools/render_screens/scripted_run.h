// A whole run of the game on the headless host over the real pictures, driven by keys held and
// released at chosen frames: how the documentation screenshots and the end-to-end suite's
// reference pictures are made, so both show exactly what the game draws.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

namespace zepa::tools {

struct KeyChange {
  uint64_t afterFrame;  // applied once this frame has been presented, so the next frame reads it
  uint8_t key;          // DirectInput key code
  bool down;
};

// Holds `key` from after frame `from` for `frames` frames.
std::vector<KeyChange> Press(uint8_t key, uint64_t from, uint64_t frames);

// 640 x 480 RGB, 3 bytes a pixel, rows top to bottom.
struct RgbImage {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgb;
};

// What a 24-bit display shows of an RGB565 frame: each channel scaled to 0..255 and rounded.
RgbImage FrameToRgb(const std::vector<uint16_t>& frame565);

// Runs the game from start-up with the pictures in `pictureFolder`. After every presented frame
// `look` sees the frame's number (1 for the first) and its pixels; the run ends when it returns
// false. Throws std::runtime_error when the game ends by itself (a missing picture, say).
void RunScripted(const std::string& pictureFolder, std::vector<KeyChange> keys,
                 const std::function<bool(uint64_t frame, const std::vector<uint16_t>& frame565)>& look);

// Joins key scripts made by Press into one.
std::vector<KeyChange> Join(std::initializer_list<std::vector<KeyChange>> parts);

}  // namespace zepa::tools
