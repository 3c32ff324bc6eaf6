// Reference pictures for the end-to-end suite, rendered by the headless host from the real
// pictures with the same key presses the suite sends to the real game:
//   zepa_e2e_reference ASSETS_FOLDER OUT_FOLDER
// The suite compares regions of the real game's screenshots with these; a region is chosen only
// where the picture does not depend on when exactly a key was pressed.
#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>
#include <vector>

#include "headless/headless_host.h"
#include "input/keyboard_codes.h"
#include "png_writer.h"
#include "scripted_run.h"

namespace {

using zepa::tools::Join;
using zepa::tools::KeyChange;
using zepa::tools::Press;
using zepa::tools::RgbImage;

std::string out;

void Write(const std::string& name, const RgbImage& image) {
  zepa::tools::WriteBytes(out + name + ".ppm", zepa::tools::EncodePpm(image.width, image.height, image.rgb));
}

// Keeps the frames whose numbers are listed, under the names given.
void Keep(const std::string& assets, const std::vector<KeyChange>& keys,
          const std::vector<std::pair<uint64_t, std::string>>& frames) {
  size_t next = 0;
  zepa::tools::RunScripted(assets, keys, [&](uint64_t frame, const std::vector<uint16_t>& pixels) {
    if (frame == frames[next].first) {
      Write(frames[next].second, zepa::tools::FrameToRgb(pixels));
      ++next;
    }
    return next < frames.size();
  });
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s ASSETS_FOLDER OUT_FOLDER\n", argv[0]);
    return 2;
  }
  const std::string assets = argv[1];
  out = std::string(argv[2]) + "/";
  try {
    std::filesystem::create_directories(argv[2]);
    // The arena as the game shows it, behind everything in a match.
    zepa::HeadlessHost host(assets);
    const zepa::Picture back = host.LoadPicture(assets + "/back.bmp");
    Write("background", zepa::tools::FrameToRgb(back.pixels));

    // The mode menu, with the cursor on "SINGLE" and then on "BATTLE".
    Keep(assets, Press(zepa::DIK_DOWN, 30, 3), {{20, "menu"}, {50, "menu-battle"}});

    // "BATTLE": the towers at rest, then player 1 fires one shot from its base; long after the
    // hit the picture is still again: five units against three, six shots against four.
    constexpr uint64_t kMatch = 21;
    Keep(assets,
         Join({Press(zepa::DIK_DOWN, 8, 3), Press(zepa::DIK_SLASH, 20, 4), Press(zepa::DIK_SLASH, kMatch + 150, 4)}),
         {{kMatch + 149, "battle-start"}, {kMatch + 600, "battle-hit"}});

    // "SINGLE": the sixteen frames of the curtain that closes before the match.
    std::vector<std::pair<uint64_t, std::string>> curtain;
    for (int i = 0; i < 16; ++i) curtain.emplace_back(21 + i, "curtain-" + std::to_string(1 + 20 * i));
    Keep(assets, Press(zepa::DIK_SLASH, 20, 4), curtain);

    // "OPTION": the cursor on it, the screen just opened, player 1's device changed once (to
    // "JOY1") with the cursor moved on to "PLAYER2", then to "OK".
    Keep(assets,
         Join({Press(zepa::DIK_DOWN, 10, 3), Press(zepa::DIK_DOWN, 30, 3), Press(zepa::DIK_SLASH, 50, 4),
               Press(zepa::DIK_SLASH, 130, 3), Press(zepa::DIK_DOWN, 160, 3), Press(zepa::DIK_DOWN, 210, 3)}),
         {{45, "menu-option"}, {120, "option-open"}, {200, "option-joy1"}, {240, "option-ok"}});
  } catch (const std::exception& error) {
    std::fprintf(stderr, "zepa_e2e_reference: %s\n", error.what());
    return 1;
  }
  return 0;
}
