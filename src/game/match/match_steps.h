// The steps a match frame is built from, one function each, so that a frame can be taken apart and
// each step driven on its own.
#pragma once

#include <cstdint>

#include "game/match/match.h"

namespace zepa {

struct Program;

// Both towers, the shots, the selections, ammunition and effects 0..20 as a new match has them.
void SetUpMatch(Program& program, MatchFrameState& frame);

// One frame of the match; false when a hit has ended the match, in which case the frame is left
// unfinished: nothing is drawn, flipped or waited for.
bool RunMatchFrame(Program& program, MatchFrameState& frame);

// Player k's controls, firing and tower physics (k is 1 or 2).
void ControlsStep(Program& program, MatchFrameState& frame, int k);

// Player k's shots: movement, drops and hits on the other tower. True when a hit has taken the
// other tower's last unit.
bool ShotStep(Program& program, int k);

// The computer's turn as player 2: writes AxisY, Button1 and Button2 of its own input row.
void ComputerStep(Program& program, MatchFrameState& frame);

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
void UpdateEffects(Program& program);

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

void DrawTower(Program& program, int k);

}  // namespace zepa
