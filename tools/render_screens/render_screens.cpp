// Renders the README's screenshots from the real pictures on the headless host: the mode menu,
// and a two-player match with shots in flight, played by scripted keys.
//   zepa_render_screens ASSETS_FOLDER OUT_FOLDER [--ppm]
// writes screenshot-menu.png and screenshot-match.png (and the same pictures as .ppm with --ppm).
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

struct Scene {
  const char* name;
  std::vector<KeyChange> keys;
  uint64_t frame;  // the frame that is kept
};

std::vector<Scene> Scenes() {
  // Frame numbers count every presented frame, the menu's and the match's alike. The match
  // starts the frame after slash is held on "BATTLE"; its towers have settled 90 frames later.
  constexpr uint64_t kMatch = 21;
  return {
      {"menu", {}, 44},
      {"match",
       Join({Press(zepa::DIK_DOWN, 8, 3), Press(zepa::DIK_SLASH, 20, 4),
             // Player 1 picks its third unit, lifts the top of its tower and fires twice.
             Press(zepa::DIK_UP, kMatch + 100, 14), Press(zepa::DIK_PERIOD, kMatch + 130, 18),
             Press(zepa::DIK_SLASH, kMatch + 150, 3), Press(zepa::DIK_SLASH, kMatch + 236, 3),
             // Player 2 fires from its base, then lifts its whole tower and fires again.
             Press(zepa::DIK_X, kMatch + 120, 3), Press(zepa::DIK_Z, kMatch + 200, 12),
             Press(zepa::DIK_X, kMatch + 214, 3)}),
       kMatch + 300},
  };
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
      zepa::tools::RgbImage image;
      zepa::tools::RunScripted(assets, scene.keys, [&](uint64_t frame, const std::vector<uint16_t>& pixels) {
        if (frame < scene.frame) return true;
        image = zepa::tools::FrameToRgb(pixels);
        return false;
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
