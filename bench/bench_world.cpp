// The benchmarks' program and their hand-made busiest match.
#include "bench_world.h"

#include "game/match/match_numbers.h"

#include <algorithm>

namespace zepa::bench {

namespace {

// Player 1's shots, as (x, y), that make the computer's threat scans of a 7-unit tower walk the
// longest: found by a hill-climbing search over layouts of ten shots within x 94..516 (clear of
// the hit zone for this frame) and y 0..420 (the heights a unit can fire from), scored by the
// number of shot tests the seven walks make (7741, against 1672 for ten shots in one column).
constexpr double kLongestScanShots[kFiringSlots][2] = {
    {159, 0}, {198, 392}, {419, 244}, {249, 387}, {250, 101}, {337, 307}, {516, 212}, {109, 420}, {516, 137}, {516, 49},
};

void StackTower(PlayerState& player, double column, int units) {
  player.topUnit = static_cast<int16_t>(units - 1);
  for (int j = 0; j < units; ++j) {
    player.units[j].x = column;
    player.units[j].y = kFloorY - kUnitHeight * j;
    player.units[j].vy = 0;
  }
  player.selected = player.topUnit;  // the marker over the top unit
}

}  // namespace

BenchGame::BenchGame() : host(ZEPA_ASSETS_DIR), program(host) {
  host.SetCaptureFrames(false);
  program.input.InitInput();
  program.graphics.InitDisplay();
  program.input.PlayerDevice[1] = KeySet1;
  program.input.PlayerDevice[2] = KeySet2;
  program.frontEnd = FrontEndState{};
  program.pacing.FrameMark = host.NowMs();
}

int16_t MostPixelsAge() {
  // An effect is aged before it is drawn, so the stored age is one less than the drawn one.
  int16_t best = 0;
  int bestPixels = 0;
  for (int16_t drawn = 1; drawn <= 50; ++drawn) {
    Effect effect;
    effect.age = drawn;
    const int size = EffectParticle(effect, 0, 0.0, 0.0, 0.0).size;
    const int pixels = ParticleCount(drawn) * size * size;
    if (pixels > bestPixels) {
      bestPixels = pixels;
      best = static_cast<int16_t>(drawn - 1);
    }
  }
  return best;
}

void SetUpBusiestMatch(Program& p, int computerUnits) {
  p.input.PlayerDevice[2] = ComputerDevice;
  TakeControls(p.input, p.session.controls);
  SetUpMatch(p.session);
  MatchState& m = p.match;
  StackTower(m.Players[1], kPlayer1Column, kTotalUnits - computerUnits);
  StackTower(m.Players[2], kPlayer2Column, computerUnits);
  for (int i = 0; i < kFiringSlots; ++i) {
    Shot& mine = m.Players[1].shots[i];
    mine = Shot{kLongestScanShots[i][0], kLongestScanShots[i][1], 0, kTrue};
    // Player 2's shots fly left, spread over the field and clear of player 1's hit zone.
    Shot& theirs = m.Players[2].shots[i];
    theirs = Shot{130.0 + 38 * i, 20.0 + 40 * i, 0, kTrue};
  }
  // Every spawnable effect at its most covering age, on a grid that keeps all particles inside
  // the screen (a particle reaching past an edge would be refused and cost nothing).
  const int16_t age = MostPixelsAge();
  for (int e = 0; e < kEffectSlots; ++e) m.Effects[e].active = kFalse;
  for (int e = 0; e < 30; ++e) {
    Effect& effect = m.Effects[e];
    effect.active = kTrue;
    effect.age = age;
    effect.x = 20 + 100 * (e % 6);
    effect.y = 40 + 75 * (e / 6);
  }
}

}  // namespace zepa::bench
