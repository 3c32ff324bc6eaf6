// libFuzzer target for the pictures: arbitrary bytes go through the loading path of the window
// icon, and through that of chr.bmp and back.bmp (our header check and our row-by-row decoder
// into RGB565), and whatever loads is put into both sheet slots and drawn from with every copy
// the game makes of them: the glyph grid, the title letters, the backdrop cell and sprite, the
// curtain halves, the background, the towers with their units, bases, markers, shots and
// ammunition, and the hit effects' particles. The outcome must be a clean error naming the file,
// a working sheet or an icon within its limit; a crash, an out-of-bounds access or an allocation
// past the fuzzer's limit is a finding.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

#include "app/program.h"
#include "core/bmp_loader.h"
#include "core/platform_error.h"
#include "game/frontend/transitions.h"
#include "game/match/match_steps.h"
#include "graphics/sprite_text.h"
#include "headless/headless_host.h"

namespace {

using namespace zepa;

[[noreturn]] void Finding(const char* what) {
  std::fprintf(stderr, "bmp_fuzzer: %s\n", what);
  std::abort();
}

// Towers as tall as they get, units from above the screen to the floor, shots across the whole
// flight, a full ammunition row, and effects of every age.
void DrawMatch(Program& p) {
  TakeControls(p.input, p.session.controls);
  SetUpMatch(p.session);
  for (int k = 1; k <= 2; ++k) {
    PlayerState& player = p.match.Players[k];
    player.topUnit = 6;
    player.selected = k == 1 ? 6 : 0;
    player.ammo = 9;
    for (int j = 0; j <= 6; ++j) player.units[j].y = 420 - 75 * j;
    for (int i = 0; i < kFiringSlots; ++i) {
      Shot& shot = player.shots[i];
      shot.active = kTrue;
      shot.x = 20 + 64 * i;
      shot.y = -32 + 50 * i;
    }
  }
  for (int e = 0; e < kEffectSlots; ++e) {
    Effect& effect = p.match.Effects[e];
    effect.active = kTrue;
    effect.age = static_cast<int16_t>((e * 5) % 50);
    effect.x = 20 * e;
    effect.y = 15 * e;
  }
  DrawTower(p.graphics, p.random, p.match.Players[1], 1);
  DrawTower(p.graphics, p.random, p.match.Players[2], 2);
  UpdateEffects(p.graphics, p.random, p.match.Effects);
}

void DrawEverything(Program& p) {
  Graphics& g = p.graphics;
  // The widest curtain frame: the background, the backdrop cell and sprites, the panels, the
  // title letters and both curtain halves, which reach into the middle of the background.
  CurtainFrame(p.frontEnd, p.input, p.graphics, p.pacing, 301);
  g.BlitBackgroundFast();
  DrawSpriteText(g, p.random, "ABCDEFGHIJKLMNOPQRSTUVWXYZ", 0, 10, 2, 1);
  DrawSpriteText(g, p.random, "0123456789", 0, 455, 5, 1);
  DrawMatch(p);
}

}  // namespace

// The window icon's path: a clean refusal naming the file, or an icon within its limit whose
// size matches its pixels.
void DecodeIcon(const uint8_t* data, size_t size) {
  static const std::string kIconPath = "icon.bmp";
  ArgbPicture icon;
  try {
    icon = DecodeIconBmp(data, size, kIconPath);
  } catch (const PlatformError& error) {
    if (std::string(error.what()).find(kIconPath) == std::string::npos) Finding("an icon error without the file");
    return;
  }
  if (icon.width <= 0 || icon.height <= 0 || icon.width > kMaxIconSide || icon.height > kMaxIconSide ||
      icon.pixels.size() != static_cast<size_t>(icon.width) * static_cast<size_t>(icon.height)) {
    Finding("an icon past its limit or whose size does not match its pixels");
  }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string kPath = "chr.bmp";
  DecodeIcon(data, size);
  Picture picture;
  try {
    picture = DecodeBmp(data, size, kPath);
  } catch (const PlatformError& error) {
    const std::string text = error.what();
    if (text.find(kPath) == std::string::npos || error.Number() == 0) Finding("an error that does not name the file");
    return 0;
  }
  if (picture.width <= 0 || picture.height <= 0 || picture.width > kMaxPictureSide ||
      picture.height > kMaxPictureSide ||
      picture.pixels.size() != static_cast<size_t>(picture.width) * static_cast<size_t>(picture.height)) {
    Finding("a picture whose size does not match its pixels");
  }

  HeadlessHost host;
  host.SetCaptureFrames(false);
  Program program(host);
  Picture background = picture;
  program.graphics.SetSheet(kCharacterSheet, std::move(picture));
  program.graphics.SetSheet(kBackgroundSheet, std::move(background));
  DrawEverything(program);
  return 0;
}
