// The steps a match frame is built from, one function each, so that a frame can be taken apart and
// each step driven on its own.
#pragma once

#include <cstdint>

#include "game/match/match.h"
#include "game/match/match_session.h"
#include "input/input.h"
#include "sound/cues.h"

namespace zepa {

// Both towers, the shots, the selections, ammunition and effects 0..20 as a new match has them.
// The session's controls give the buttons already held.
void SetUpMatch(MatchSession& session);

// The frame's input step: the tables the match reads, copied from Input after the poll, and the
// computer's row, the one the rules write, given back.
void TakeControls(const Input& input, MatchControls& controls);
void GiveBackComputerRow(const MatchControls& controls, Input& input);

// One frame of the match: background, input, rules, drawing, flip, wait. False when a hit has
// ended the match, in which case the frame is left unfinished: nothing is drawn, flipped or waited
// for. The frame's sounds are posted into `cues`.
bool RunMatchFrame(MatchSession& session, Input& input, Graphics& graphics, FramePacer& pacing, CueList& cues,
                   MatchFrames* frames = nullptr);

enum class MatchOutcome : uint8_t { kRunning, kPlayer1Won, kPlayer2Won };

// What the rules of a frame hand its drawing: which effects were aged (and so are drawn), and the
// generator as the rules left it, from which the drawing takes its numbers. The rules have already
// moved the session's generator past those numbers, so a frame whose drawing is skipped leaves the
// session exactly as a drawn one does.
struct MatchPicture {
  uint32_t effectsShown = 0;  // bit e: effect e
  Random random;
};

struct MatchStep {
  MatchOutcome outcome = MatchOutcome::kRunning;
  MatchPicture picture;  // meaningful while the match runs; the last frame is never drawn
};

// The rules of one frame, over the session alone: the computer's turn, both players' controls,
// both players' shots and, while the match runs, the effects' ageing. The winner's cue is posted
// here with the others.
MatchStep MatchRules(MatchSession& session, CueList& cues);

// The drawing of one frame over the background: both towers, then the effects the rules aged.
void DrawMatch(Graphics& graphics, const MatchState& match, MatchPicture& picture);

// How each frame's rules and drawing are played once the frame's input step has filled the
// session's controls. The plain way runs them once; a rollback may run earlier frames again first.
// Play draws the frame while the match runs and leaves it undrawn when the match has ended.
class MatchFrames {
 public:
  // The match is set up; its first frame comes next.
  virtual void Begin(const MatchSession& session) = 0;
  virtual MatchOutcome Play(MatchSession& session, Graphics& graphics, CueList& cues) = 0;

 protected:
  ~MatchFrames() = default;
};

// How many random numbers DrawMatch takes for this state.
uint64_t DrawingDraws(const MatchState& match, uint32_t effectsShown);

// Player k's controls, firing and tower physics (k is 1 or 2), from the player's row of InputState;
// previousButton2 is the player's entry of PreviousButton2.
void ControlsStep(PlayerState& player, const InputRow& controls, int16_t& previousButton2, int k, CueList& cues);

// Player k's shots: movement, drops and hits on the other tower. True when a hit has taken the
// other tower's last unit.
bool ShotStep(MatchState& match, int k, CueList& cues);

// The computer's turn as player 2: writes AxisY, Button1 and Button2 of its own input row, draws
// one random number and counts AiReleaseCounter (releaseCounter) down.
void ComputerStep(MatchState& match, InputRow& row, Random& random, int16_t& releaseCounter);

// The upward steps of one walk, in the order taken: lets the computer's judgement be inspected.
struct ScanTrace {
  int16_t count = 0;
  double upwardX[kScanCells]{};
};

// Scores the threat to the unit at (px, py) from the listed shots; the unit's index is ScanUnit
// and ScanGrid must have been cleared for it.
double ThreatScan(MatchState& match, double px, double py, ScanTrace* trace = nullptr);

// The grid cell of a point. Rows are not separated, so x 640..703 lands in the next row's first
// cell: kept deliberately.
int ScanCell(double px, double py);

void SpawnEffect(MatchState& match, double x, double y);
// Ages every active effect; one that reaches its last age is freed but still drawn this frame.
// Returns the effects to draw.
uint32_t AgeEffects(Effect (&effects)[kEffectSlots]);
// Draws the effects aged this frame, three random numbers per particle.
void DrawEffects(Graphics& graphics, Random& random, const Effect (&effects)[kEffectSlots], uint32_t shown);
// Both at once, as the end of a frame's drawing has them.
void UpdateEffects(Graphics& graphics, Random& random, Effect (&effects)[kEffectSlots]);

// Where and how large particle b of an effect is drawn, given its three random numbers.
struct Particle {
  int x = 0;
  int y = 0;
  int size = 0;
  int sourceX = 0;
  int sourceY = 0;
};
int ParticleCount(int16_t age);
Particle EffectParticle(const Effect& effect, int b, double r1, double r2, double r3);

// Player k's side of the picture; two random numbers per shot in flight.
void DrawTower(Graphics& graphics, Random& random, const PlayerState& player, int k);

}  // namespace zepa
