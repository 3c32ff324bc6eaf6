// The match's set-up and its frame: the rules over the session, then the drawing.
#include "game/match/match.h"

#include <algorithm>

#include "game/match/match_numbers.h"
#include "game/match/match_steps.h"
#include "graphics/graphics.h"
#include "pacing/frame_pacing.h"
#include "sound/cues.h"

namespace zepa {

namespace {
constexpr int16_t kMatchFrameMs = 5;
constexpr int16_t kReleaseCounterStart = 10;

const InputRow& Row(const MatchControls& c, int k) { return c.InputState[c.PlayerDevice[k]]; }
}  // namespace

void SetUpMatch(MatchSession& session) {
  MatchState& m = session.state;
  for (int k = 1; k <= 2; ++k) {
    for (Shot& shot : m.Players[k].shots) shot.active = kFalse;
  }
  for (int k = 1; k <= 2; ++k) {
    const double column = k == 1 ? kPlayer1Column : kPlayer2Column;
    for (int j = 0; j < kStartUnitSlots; ++j) {
      Unit& unit = m.Players[k].units[j];
      unit.x = column;
      unit.y = kStartY - kStartSpacing * j;
      unit.vy = 0;
    }
  }
  for (int k = 1; k <= 2; ++k) {
    PlayerState& player = m.Players[k];
    player.selected = 0;
    player.shotWidth = kShotWidth;
    player.shotHeight = kShotHeight;
    player.spriteY = kSpriteY;
    player.ammo = kStartAmmo;
    player.topUnit = kStartTopUnit;
    player.moveCooldown = 0;
    player.thrust = kStartThrust;
    player.landing = 0;
  }
  // A button already held when the match begins must not fire.
  session.frame.PreviousButton2[1] = Row(session.controls, 1)[Button2];
  session.frame.PreviousButton2[2] = Row(session.controls, 2)[Button2];
  for (int e = 0; e < kKeptEffectsFrom; ++e) m.Effects[e].active = kFalse;
  session.frame.AiReleaseCounter = kReleaseCounterStart;
}

void TakeControls(const Input& input, MatchControls& controls) {
  for (int d = 0; d < kDeviceRows; ++d) std::copy_n(input.InputState[d], kControls, controls.InputState[d]);
  std::copy_n(input.PlayerDevice, kPlayers, controls.PlayerDevice);
}

void GiveBackComputerRow(const MatchControls& controls, Input& input) {
  std::copy_n(controls.InputState[ComputerDevice], kControls, input.InputState[ComputerDevice]);
}

uint64_t DrawingDraws(const MatchState& m, uint32_t effectsShown) {
  uint64_t draws = 0;
  for (int k = 1; k <= 2; ++k) {
    for (int i = 0; i < kFiringSlots; ++i) draws += m.Players[k].shots[i].active == kTrue ? 2 : 0;
  }
  for (int e = 0; e < kEffectSlots; ++e) {
    if ((effectsShown >> e & 1u) != 0) draws += 3 * static_cast<uint64_t>(ParticleCount(m.Effects[e].age));
  }
  return draws;
}

MatchStep MatchRules(MatchSession& session, CueList& cues) {
  MatchState& m = session.state;
  MatchControls& c = session.controls;
  MatchStep step;
  const bool computerPlays = c.PlayerDevice[2] == ComputerDevice;
  if (computerPlays) {
    ComputerStep(m, c.InputState[c.PlayerDevice[ComputerDevice]], session.random, session.frame.AiReleaseCounter);
  }
  ControlsStep(m.Players[1], Row(c, 1), session.frame.PreviousButton2[1], 1, cues);
  ControlsStep(m.Players[2], Row(c, 2), session.frame.PreviousButton2[2], 2, cues);
  // Player 1's shots go first, so when both last units fall in one frame, player 2 loses. The
  // last frame is never shown: the winner's jingle plays on the first frame of the menu.
  if (ShotStep(m, 1, cues)) {
    cues.Post(Cue::kLeftTowerWins);
    step.outcome = MatchOutcome::kPlayer1Won;
    return step;
  }
  if (ShotStep(m, 2, cues)) {
    cues.Post(computerPlays ? Cue::kComputerWins : Cue::kRightTowerWins);
    step.outcome = MatchOutcome::kPlayer2Won;
    return step;
  }
  // The effects age here, after the hits that spawn them, as the drawing used to age them; a freed
  // entry can take the next frame's hit.
  step.picture.effectsShown = AgeEffects(m.Effects);
  // The drawing's numbers come after the rules' in the shared sequence; the session moves past
  // them now, so that its generator does not depend on whether the frame is drawn.
  step.picture.random = session.random;
  for (uint64_t n = DrawingDraws(m, step.picture.effectsShown); n > 0; --n) session.random.NextBits();
  return step;
}

void DrawMatch(Graphics& graphics, const MatchState& m, MatchPicture& picture) {
  DrawTower(graphics, picture.random, m.Players[1], 1);
  DrawTower(graphics, picture.random, m.Players[2], 2);
  DrawEffects(graphics, picture.random, m.Effects, picture.effectsShown);
}

bool RunMatchFrame(MatchSession& session, Input& input, Graphics& graphics, FramePacer& pacing, CueList& cues,
                   MatchFrames* frames) {
  graphics.BlitBackground();
  input.PollJoysticks();
  input.ReadKeyboard();
  graphics.BlitBackgroundFast();
  TakeControls(input, session.controls);
  MatchOutcome outcome = MatchOutcome::kRunning;
  if (frames != nullptr) {
    outcome = frames->Play(session, graphics, cues);
  } else {
    MatchStep step = MatchRules(session, cues);
    outcome = step.outcome;
    if (outcome == MatchOutcome::kRunning) DrawMatch(graphics, session.state, step.picture);
  }
  GiveBackComputerRow(session.controls, input);
  if (outcome != MatchOutcome::kRunning) return false;
  graphics.FlipFrame();
  pacing.WaitFrame(kMatchFrameMs);
  return true;
}

void RunMatch(MatchSession& session, Input& input, Graphics& graphics, FramePacer& pacing, CueList& cues,
              MatchFrames* frames) {
  TakeControls(input, session.controls);
  SetUpMatch(session);
  if (frames != nullptr) frames->Begin(session);
  while (RunMatchFrame(session, input, graphics, pacing, cues, frames)) {
  }
}

}  // namespace zepa
