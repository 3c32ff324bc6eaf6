// Renders the README's screenshots from the real pictures on the headless host: the mode menu, a
// two-player match with shots in flight, a full ammunition row with won units dropping in, and one
// hit's burst at eight ages, played by scripted keys.
//   zepa_render_screens ASSETS_FOLDER OUT_FOLDER [--ppm]
// writes screenshot-{menu,match,stock,burst}.png (and the same pictures as .ppm with --ppm).
#include <algorithm>
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "input/keyboard_codes.h"
#include "png_writer.h"
#include "scripted_run.h"

namespace {

using zepa::tools::Join;
using zepa::tools::KeyChange;
using zepa::tools::Press;

// The part of a frame that a scene keeps.
struct Area {
  int x = 0, y = 0, width = 640, height = 480;
};

struct Scene {
  const char* name;
  std::vector<KeyChange> keys;
  std::vector<uint64_t> frames;  // the frames that are kept, laid side by side in rows of four
  Area area;
};

std::vector<Scene> Scenes() {
  // Frame numbers count every presented frame, the menu's and the match's alike. The match
  // starts the frame after slash is held on "BATTLE"; its towers have settled 90 frames later.
  constexpr uint64_t kMatch = 21;
  const std::vector<KeyChange> battle = Join({Press(zepa::DIK_DOWN, 8, 3), Press(zepa::DIK_SLASH, 20, 4)});
  return {
      {"menu", {}, {44}, {}},
      {"match",
       Join({battle,
             // Player 1 picks its third unit, lifts the top of its tower and fires twice.
             Press(zepa::DIK_UP, kMatch + 100, 14), Press(zepa::DIK_PERIOD, kMatch + 130, 18),
             Press(zepa::DIK_SLASH, kMatch + 150, 3), Press(zepa::DIK_SLASH, kMatch + 236, 3),
             // Player 2 fires from its base, then lifts its whole tower and fires again.
             Press(zepa::DIK_X, kMatch + 120, 3), Press(zepa::DIK_Z, kMatch + 200, 12),
             Press(zepa::DIK_X, kMatch + 214, 3)}),
       {kMatch + 300},
       {}},
      // Player 1 fires three shots from its base and wins three units: the last one drops in past
      // a full row of eight, while the third hit still burns on player 2's base.
      {"stock",
       Join({battle, Press(zepa::DIK_SLASH, kMatch + 100, 3), Press(zepa::DIK_SLASH, kMatch + 140, 3),
             Press(zepa::DIK_SLASH, kMatch + 180, 3)}),
       {kMatch + 344},
       {}},
      // Player 1 fires from its third unit; the hit comes 156 frames later, and its burst is kept
      // at ages 1, 5, 10, 16, 23, 31, 40 and 49.
      {"burst",
       Join({battle, Press(zepa::DIK_UP, kMatch + 60, 3), Press(zepa::DIK_UP, kMatch + 80, 3),
             Press(zepa::DIK_SLASH, kMatch + 100, 3)}),
       {kMatch + 256, kMatch + 260, kMatch + 265, kMatch + 271, kMatch + 278, kMatch + 286, kMatch + 295, kMatch + 304},
       {400, 180, 240, 300}},
  };
}

// Kept frames are set apart by a dark line.
constexpr int kGap = 4;
constexpr uint8_t kGapShade = 16;

// Copies `area` of a whole frame into `sheet` at (x, y).
void Paste(const zepa::tools::RgbImage& frame, const Area& area, zepa::tools::RgbImage& sheet, int x, int y) {
  for (int row = 0; row < area.height; ++row)
    for (int column = 0; column < area.width; ++column)
      for (int c = 0; c < 3; ++c)
        sheet.rgb[static_cast<size_t>(((y + row) * sheet.width + x + column) * 3 + c)] =
            frame.rgb[static_cast<size_t>(((area.y + row) * frame.width + area.x + column) * 3 + c)];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s ASSETS_FOLDER OUT_FOLDER [--ppm]\n", argv[0]);
    return 2;
  }
  const std::string assets = argv[1];
  const std::string out = std::string(argv[2]) + "/";
  const bool ppm = argc > 3 && std::string(argv[3]) == "--ppm";
  try {
    for (const Scene& scene : Scenes()) {
      const int columns = static_cast<int>(std::min<size_t>(4, scene.frames.size()));
      const int rows = static_cast<int>((scene.frames.size() + 3) / 4);
      const int cellWidth = scene.area.width + kGap, cellHeight = scene.area.height + kGap;
      zepa::tools::RgbImage image;
      image.width = columns * cellWidth - kGap;
      image.height = rows * cellHeight - kGap;
      image.rgb.assign(static_cast<size_t>(image.width * image.height * 3), kGapShade);
      size_t next = 0;
      zepa::tools::RunScripted(assets, scene.keys, [&](uint64_t frame, const std::vector<uint16_t>& pixels) {
        if (frame < scene.frames[next]) return true;
        const int at = static_cast<int>(next);
        Paste(zepa::tools::FrameToRgb(pixels), scene.area, image, at % 4 * cellWidth, at / 4 * cellHeight);
        return ++next < scene.frames.size();
      });
      const std::string base = out + "screenshot-" + scene.name;
      zepa::tools::WriteBytes(base + ".png", zepa::tools::EncodePng(image.width, image.height, image.rgb));
      if (ppm) zepa::tools::WriteBytes(base + ".ppm", zepa::tools::EncodePpm(image.width, image.height, image.rgb));
      std::printf("wrote %s.png\n", base.c_str());
    }
  } catch (const std::exception& error) {
    std::fprintf(stderr, "zepa_render_screens: %s\n", error.what());
    return 1;
  }
  return 0;
}
