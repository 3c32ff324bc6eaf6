// One match: the towers, shots, effects and the computer opponent. The tables live for the whole
// run; each match sets up what it needs and leaves the rest as the last match left it.
#pragma once

#include <cstdint>

namespace zepa {

class FramePacer;
class Graphics;
class Input;
class Random;
struct CueList;

// Flags stored in the match's tables.
inline constexpr int16_t kTrue = -1;
inline constexpr int16_t kFalse = 0;

inline constexpr int kPlayerSlots = 3;   // Players 0..2; entry 0 is never used
inline constexpr int kUnitSlots = 11;    // units 0..10; slot 10 is never put into play
inline constexpr int kShotSlots = 11;    // shots 0..10; firing uses 0..9
inline constexpr int kFiringSlots = 10;  // shot slots searched when firing and moved each frame
inline constexpr int kEffectSlots = 31;  // Effects 0..30; new effects go into 0..29 only
inline constexpr int kShotListSlots = 11;
inline constexpr int kScanCells = 181;

struct Unit {
  double x = 0;
  double y = 0;   // top-left corner; every unit counts as 64 x 32
  double vy = 0;  // positive downward
};

struct Shot {
  double x = 0;
  double y = 0;
  double vx = 0;  // along the shot's direction of travel, never negative
  int16_t active = kFalse;
};

struct PlayerState {
  double selected = 0;  // always a whole number 0..topUnit
  int16_t moveCooldown = 0;
  double thrust = 0;
  double shotWidth = 0;
  double shotHeight = 0;
  int16_t spriteY = 0;
  Unit units[kUnitSlots]{};  // unit 0 is the base
  int16_t topUnit = 0;
  Shot shots[kShotSlots]{};
  int16_t ammo = 0;  // may fall below 0
  // Bit j: unit j was won from the other tower and is still falling in. Only the sound reads it
  // (the landing is heard); no rule does.
  uint16_t landing = 0;
};

struct Effect {
  double x = 0;
  double y = 0;
  int16_t age = 0;
  int16_t active = kFalse;
};

struct MatchState {
  PlayerState Players[kPlayerSlots]{};
  Effect Effects[kEffectSlots]{};

  // The computer opponent's working tables, rebuilt in each of its steps.
  double ShotListX[kShotListSlots]{};
  double ShotListY[kShotListSlots]{};
  int16_t ShotListCount = 0;
  int16_t ScanUnit = 0;
  int16_t ScanGrid[kScanCells]{};
};

// What lives only as long as one call of RunMatch.
struct MatchFrameState {
  int16_t PreviousButton2[kPlayerSlots]{};  // Button2 as each player's controls step last saw it
  int16_t AiReleaseCounter = 0;
};

// Plays one match and returns when a tower has lost its last unit; nothing is handed back. Of the
// input table it polls the devices, reads the players' rows through PlayerDevice and writes the
// computer's row; it never changes PlayerDevice.
void RunMatch(MatchState& match, Input& input, Random& random, Graphics& graphics, FramePacer& pacing, CueList& cues);

}  // namespace zepa
