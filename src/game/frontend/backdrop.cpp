// The backdrop pattern and the title animation.
#include "game/frontend/backdrop.h"

#include <cmath>

#include "graphics/graphics.h"
#include "graphics/sprite_text.h"

namespace zepa {

namespace {

constexpr int kCellLeft = 32;
constexpr int kCellTop = 208;
constexpr int kCellSize = 16;

constexpr int kSpriteLeft = 192;
constexpr int kSpriteTop = 64;
constexpr int kSpriteW = 112;
constexpr int kSpriteH = 80;
constexpr int16_t kScrollStep = 20;
constexpr int16_t kScrollPeriod = 720;

constexpr char kTitle[] = "ZEPA";
constexpr int kTitleLetters = 4;
constexpr double kAngleStep = 6.0;
constexpr double kAngleWrap = 180.0;
constexpr double kLiftHeight = 30.0;
// Not pi: the bounce has always been computed with this factor. Deliberate.
constexpr double kDegreesToRadians = 3.14 / 180.0;

}  // namespace

int RoundHalfEven(double value) {
  // Written out rather than left to the floating-point environment's rounding mode.
  const double below = std::floor(value);
  const double fraction = value - below;
  double rounded = below + 1.0;
  if (fraction < 0.5 || (fraction == 0.5 && std::fmod(below, 2.0) == 0.0)) rounded = below;
  return static_cast<int>(rounded);
}

void DrawMenuBackdrop(Graphics& g, FrontEndState& fe) {
  g.BlitScaledKeyed(0, 0, kScreenWidth, kScreenHeight, kCharacterSheet, kCellLeft, kCellTop, kCellSize, kCellSize);
  // The phase moves before the sprites are drawn, so the very first frame already uses 20.
  fe.ScrollPhase = static_cast<int16_t>((fe.ScrollPhase + kScrollStep) % kScrollPeriod);
  for (int i = 0; i < 4; ++i) {
    for (int k = 0; k < 3; ++k) {
      const int x = (200 * i + 150 * k) % 800;
      const int y = (fe.ScrollPhase + 240 * k) % kScrollPeriod - 120;
      g.BlitKeyed(x, y, kCharacterSheet, kSpriteLeft, kSpriteTop, kSpriteW, kSpriteH);
    }
  }
}

void DrawTitleWord(Graphics& g, FrontEndState& fe) {
  for (int i = 0; i < kTitleLetters; ++i) {
    fe.TitleAngle[i] = std::fmod(fe.TitleAngle[i] + kAngleStep, kAngleWrap);
    fe.TitleLift[i] = kLiftHeight * std::sin(fe.TitleAngle[i] * kDegreesToRadians);
  }
  for (int i = 0; i < kTitleLetters; ++i) {
    const int n = GlyphCell(kTitle[i]);
    // The title letters are cut one pixel left of the glyph grid's cells. Deliberate.
    const int sx = 294 + 21 * (n % 16);
    const int sy = 21 * (n / 16);
    const int y = RoundHalfEven(50.0 - fe.TitleLift[i]);
    g.BlitScaledKeyed(350 + 70 * i, y, 64, 128, kCharacterSheet, sx, sy, 21, 21);
  }
}

}  // namespace zepa
