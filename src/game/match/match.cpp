// The match's set-up and its frame loop.
#include "game/match/match.h"

#include "app/program.h"
#include "game/match/match_steps.h"

namespace zepa {

namespace {
constexpr int kStartUnitSlots = 10;  // slots 0..9 get start positions; slot 10 is left alone
constexpr double kPlayer1Column = 30;
constexpr double kPlayer2Column = 540;
constexpr int kKeptEffectsFrom = 21;  // effects 21..30 run on from the last match, deliberately
constexpr int16_t kMatchFrameMs = 5;
}  // namespace

void SetUpMatch(Program& p, MatchFrameState& frame) {
  MatchState& m = p.match;
  for (int k = 1; k <= 2; ++k) {
    for (Shot& shot : m.Players[k].shots) shot.active = kFalse;
  }
  for (int k = 1; k <= 2; ++k) {
    const double column = k == 1 ? kPlayer1Column : kPlayer2Column;
    for (int j = 0; j < kStartUnitSlots; ++j) {
      Unit& unit = m.Players[k].units[j];
      unit.x = column;
      unit.y = 200 - 33 * j;
      unit.vy = 0;
    }
  }
  for (int k = 1; k <= 2; ++k) {
    PlayerState& player = m.Players[k];
    player.selected = 0;
    player.shotWidth = 32;
    player.shotHeight = 29;
    player.spriteY = 64;
    player.ammo = 5;
    player.topUnit = 3;
    player.moveCooldown = 0;
    player.thrust = 2.0;
  }
  // A button already held when the match begins must not fire.
  frame.PreviousButton2[1] = p.input.InputState[p.input.PlayerDevice[1]][Button2];
  frame.PreviousButton2[2] = p.input.InputState[p.input.PlayerDevice[2]][Button2];
  for (int e = 0; e < kKeptEffectsFrom; ++e) m.Effects[e].active = kFalse;
  frame.AiReleaseCounter = 10;
}

bool RunMatchFrame(Program& p, MatchFrameState& frame) {
  p.graphics.BlitBackground();
  p.input.PollJoysticks();
  p.input.ReadKeyboard();
  p.graphics.BlitBackgroundFast();
  if (p.input.PlayerDevice[2] == ComputerDevice) ComputerStep(p, frame);
  ControlsStep(p, frame, 1);
  ControlsStep(p, frame, 2);
  // Player 1's shots go first, so when both last units fall in one frame, player 2 loses. The
  // last frame is never shown: the winner's jingle plays on the first frame of the menu.
  if (ShotStep(p, 1)) {
    p.sound.Cues.Post(Cue::kLeftTowerWins);
    return false;
  }
  if (ShotStep(p, 2)) {
    p.sound.Cues.Post(p.input.PlayerDevice[2] == ComputerDevice ? Cue::kComputerWins : Cue::kRightTowerWins);
    return false;
  }
  DrawTower(p, 1);
  DrawTower(p, 2);
  UpdateEffects(p);
  p.graphics.FlipFrame();
  p.pacing.WaitFrame(kMatchFrameMs);
  return true;
}

void RunMatch(Program& p) {
  MatchFrameState frame;
  SetUpMatch(p, frame);
  while (RunMatchFrame(p, frame)) {
  }
}

}  // namespace zepa
