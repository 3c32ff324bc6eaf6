// The match's set-up and its frame loop.
#include "game/match/match.h"

#include "core/random.h"
#include "game/match/match_steps.h"
#include "graphics/graphics.h"
#include "pacing/frame_pacing.h"
#include "sound/cues.h"

namespace zepa {

namespace {
constexpr int kStartUnitSlots = 10;  // slots 0..9 get start positions; slot 10 is left alone
constexpr double kPlayer1Column = 30;
constexpr double kPlayer2Column = 540;
constexpr int kKeptEffectsFrom = 21;  // effects 21..30 run on from the last match, deliberately
constexpr int16_t kMatchFrameMs = 5;
}  // namespace

void SetUpMatch(MatchState& m, MatchFrameState& frame, const Input& input) {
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
    player.landing = 0;
  }
  // A button already held when the match begins must not fire.
  frame.PreviousButton2[1] = input.InputState[input.PlayerDevice[1]][Button2];
  frame.PreviousButton2[2] = input.InputState[input.PlayerDevice[2]][Button2];
  for (int e = 0; e < kKeptEffectsFrom; ++e) m.Effects[e].active = kFalse;
  frame.AiReleaseCounter = 10;
}

bool RunMatchFrame(MatchState& m, MatchFrameState& frame, Input& input, Random& random, Graphics& graphics,
                   FramePacer& pacing, CueList& cues) {
  graphics.BlitBackground();
  input.PollJoysticks();
  input.ReadKeyboard();
  graphics.BlitBackgroundFast();
  if (input.PlayerDevice[2] == ComputerDevice) {
    ComputerStep(m, input.InputState[input.PlayerDevice[ComputerDevice]], random, frame.AiReleaseCounter);
  }
  ControlsStep(m.Players[1], input.InputState[input.PlayerDevice[1]], frame.PreviousButton2[1], 1, cues);
  ControlsStep(m.Players[2], input.InputState[input.PlayerDevice[2]], frame.PreviousButton2[2], 2, cues);
  // Player 1's shots go first, so when both last units fall in one frame, player 2 loses. The
  // last frame is never shown: the winner's jingle plays on the first frame of the menu.
  if (ShotStep(m, 1, cues)) {
    cues.Post(Cue::kLeftTowerWins);
    return false;
  }
  if (ShotStep(m, 2, cues)) {
    cues.Post(input.PlayerDevice[2] == ComputerDevice ? Cue::kComputerWins : Cue::kRightTowerWins);
    return false;
  }
  DrawTower(graphics, random, m.Players[1], 1);
  DrawTower(graphics, random, m.Players[2], 2);
  UpdateEffects(graphics, random, m.Effects);
  graphics.FlipFrame();
  pacing.WaitFrame(kMatchFrameMs);
  return true;
}

void RunMatch(MatchState& match, Input& input, Random& random, Graphics& graphics, FramePacer& pacing, CueList& cues) {
  MatchFrameState frame;
  SetUpMatch(match, frame, input);
  while (RunMatchFrame(match, frame, input, random, graphics, pacing, cues)) {
  }
}

}  // namespace zepa
