// One match: the towers, shots, effects and the computer opponent. The tables live for the whole
// run; each match sets up what it needs and leaves the rest as the last match left it.
#pragma once

#include <cstdint>

#include "core/state_hash.h"

namespace zepa {

class FramePacer;
class Graphics;
class Input;
struct CueList;
struct MatchSession;
class MatchFrames;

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

// Each table's checksum is written beside it and feeds every field that can change what happens;
// the tables compare field by field, and a test flips every byte of each and asks that whatever
// makes two tables differ changes the checksum, so a field added without its line here fails.

struct Unit {
  double x = 0;
  double y = 0;   // top-left corner; every unit counts as 64 x 32
  double vy = 0;  // positive downward
  bool operator==(const Unit&) const = default;
};
inline void Feed(StateHash& h, const Unit& u) {
  h.F64(u.x);
  h.F64(u.y);
  h.F64(u.vy);
}

struct Shot {
  double x = 0;
  double y = 0;
  double vx = 0;  // along the shot's direction of travel, never negative
  int16_t active = kFalse;
  bool operator==(const Shot&) const = default;
};
inline void Feed(StateHash& h, const Shot& s) {
  h.F64(s.x);
  h.F64(s.y);
  h.F64(s.vx);
  h.I16(s.active);
}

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
  bool operator==(const PlayerState&) const = default;
};
inline void Feed(StateHash& h, const PlayerState& p) {
  h.F64(p.selected);
  h.I16(p.moveCooldown);
  h.F64(p.thrust);
  h.F64(p.shotWidth);
  h.F64(p.shotHeight);
  h.I16(p.spriteY);
  for (const Unit& u : p.units) Feed(h, u);
  h.I16(p.topUnit);
  for (const Shot& s : p.shots) Feed(h, s);
  h.I16(p.ammo);
  h.U16(p.landing);
}

struct Effect {
  double x = 0;
  double y = 0;
  int16_t age = 0;
  int16_t active = kFalse;
  bool operator==(const Effect&) const = default;
};
inline void Feed(StateHash& h, const Effect& e) {
  h.F64(e.x);
  h.F64(e.y);
  h.I16(e.age);
  h.I16(e.active);
}

struct MatchState {
  PlayerState Players[kPlayerSlots]{};
  Effect Effects[kEffectSlots]{};

  // The computer opponent's working tables, rebuilt in each of its steps.
  double ShotListX[kShotListSlots]{};
  double ShotListY[kShotListSlots]{};
  int16_t ShotListCount = 0;
  int16_t ScanUnit = 0;
  int16_t ScanGrid[kScanCells]{};
  bool operator==(const MatchState&) const = default;
};
inline void Feed(StateHash& h, const MatchState& m) {
  for (const PlayerState& p : m.Players) Feed(h, p);
  for (const Effect& e : m.Effects) Feed(h, e);
  for (const double v : m.ShotListX) h.F64(v);
  for (const double v : m.ShotListY) h.F64(v);
  h.I16(m.ShotListCount);
  h.I16(m.ScanUnit);
  for (const int16_t v : m.ScanGrid) h.I16(v);
}

// What lives only as long as one match.
struct MatchFrameState {
  int16_t PreviousButton2[kPlayerSlots]{};  // Button2 as each player's controls step last saw it
  int16_t AiReleaseCounter = 0;
  bool operator==(const MatchFrameState&) const = default;
};
inline void Feed(StateHash& h, const MatchFrameState& f) {
  for (const int16_t v : f.PreviousButton2) h.I16(v);
  h.I16(f.AiReleaseCounter);
}

// Plays one match and returns when a tower has lost its last unit; nothing is handed back. Of the
// input table it polls the devices, reads the players' rows through PlayerDevice and writes the
// computer's row; it never changes PlayerDevice. `frames`, when given, plays each frame's rules and
// drawing in place of the plain way.
void RunMatch(MatchSession& session, Input& input, Graphics& graphics, FramePacer& pacing, CueList& cues,
              MatchFrames* frames = nullptr);

}  // namespace zepa
