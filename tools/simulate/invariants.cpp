// The soak's frame checks.
//
// Which screen a presented frame belongs to is read from the state alone: every frame of the
// menus and the transitions advances the title's bounce angles, and no match frame touches them.
// So a frame whose angles did not move is a match frame. A match's first frame follows a menu
// frame, except when two input passes of one menu frame start two matches back to back. Then the
// last frame shown of the first match had a tower down to its last unit, and the next one shows
// two towers of four near their start heights: a jump no frame of a running match can make, in
// which a tower gains or loses at most one unit per shot that hits.
#include "invariants.h"

#include <cmath>
#include <sstream>

#include "game/match/match_numbers.h"

namespace zepa::soak {

namespace {

constexpr int kMaxTopUnit = kMostUnits - 1;
constexpr double kColumn[3] = {0, kPlayer1Column, kPlayer2Column};
constexpr int16_t kMoveCooldownMax = kMoveCooldown;
constexpr int kSpawnedEffects = kSpawnSlots;  // entry 30 is never filled
constexpr int16_t kMenuCooldownMax = 20;
constexpr int16_t kScrollPeriod = 720;

class Failure {
 public:
  template <typename T>
  Failure& operator<<(const T& value) {
    text_ << value;
    return *this;
  }
  [[noreturn]] void Raise() const { throw Violation{text_.str()}; }

 private:
  std::ostringstream text_;
};

#define SOAK_REQUIRE(condition, message)               \
  do {                                                 \
    if (!(condition)) {                                \
      Failure failure;                                 \
      failure << message << " [rule: " #condition "]"; \
      failure.Raise();                                 \
    }                                                  \
  } while (false)

bool Finite(double v) { return std::isfinite(v); }
bool IsFlag(int16_t v) { return v == kTrue || v == kFalse; }

int InFlight(const PlayerState& player) {
  int count = 0;
  for (int i = 0; i < kFiringSlots; ++i) count += player.shots[i].active == kTrue ? 1 : 0;
  return count;
}

int64_t Surplus(const PlayerState& player) {
  return static_cast<int64_t>(player.ammo) + InFlight(player) - (player.topUnit + 1) - 1;
}

// Where a shot in flight at the previous frame stands after one more move, as the shot step
// moves it.
double NextX(int k, const Shot& shot) {
  double vx = shot.vx + kShotAcceleration;
  if (vx > kShotTopSpeed) vx = kShotTopSpeed;
  return k == 1 ? shot.x + vx : shot.x - vx;
}

// Dropped at the edge and still inside the hit zone in the same move.
bool DropAndHitPossible(int k, double x) {
  return k == 1 ? x > kPlayer1DropX && x < kPlayer1HitTo : x < kPlayer2DropX && x + kShotWidth > kPlayer2HitFrom;
}

// Shots of player k that were in flight at the previous frame and are gone now from a place
// where they may have been dropped and have hit at once.
int DropAndHitCandidates(int k, const PlayerState& before, const PlayerState& now) {
  int count = 0;
  for (int i = 0; i < kFiringSlots; ++i) {
    if (before.shots[i].active == kTrue && now.shots[i].active != kTrue &&
        DropAndHitPossible(k, NextX(k, before.shots[i]))) {
      ++count;
    }
  }
  return count;
}

// The state a match shows after its first frame, following `before`, the last frame shown of
// the match before it.
bool LooksLikeFirstFrame(const MatchState& m, const MatchState& before) {
  bool jumped = false;
  for (int k = 1; k <= 2; ++k) jumped = jumped || m.Players[k].topUnit - before.Players[k].topUnit >= 2;
  if (!jumped) return false;
  for (int k = 1; k <= 2; ++k) {
    const PlayerState& player = m.Players[k];
    if (player.topUnit != 3) return false;
    for (int j = 0; j <= 3; ++j) {
      if (std::fabs(player.units[j].y - (200 - 33 * j)) > 8) return false;
    }
    for (int i = 0; i < kShotSlots; ++i) {
      if (player.shots[i].active == kTrue && player.shots[i].vx != kShotAcceleration) return false;
    }
  }
  for (int e = 0; e <= 20; ++e) {
    if (m.Effects[e].active == kTrue) return false;
  }
  return true;
}

}  // namespace

void FrameChecker::Reset(const Program& program) {
  havePrevious_ = false;
  inMatch_ = false;
  framesThisMatch_ = 0;
  for (int i = 0; i < 4; ++i) previousTitle_[i] = program.frontEnd.TitleAngle[i];
  previousScroll_ = program.frontEnd.ScrollPhase;
  previousDevices_[1] = KeySet1;
  previousDevices_[2] = KeySet2;
}

void FrameChecker::OnPresentedFrame(const Program& program) {
  const FrontEndState& fe = program.frontEnd;
  bool titleStill = fe.ScrollPhase == previousScroll_;
  for (int i = 0; i < 4; ++i) titleStill = titleStill && fe.TitleAngle[i] == previousTitle_[i];
  for (int i = 0; i < 4; ++i) previousTitle_[i] = fe.TitleAngle[i];
  previousScroll_ = fe.ScrollPhase;

  CheckFrontEnd(program);
  CheckInput(program);

  const bool wasInMatch = inMatch_;
  inMatch_ = titleStill;
  if (!inMatch_) {
    framesThisMatch_ = 0;
    for (int k = 1; k <= 2; ++k) {
      if (program.input.PlayerDevice[k] != previousDevices_[k]) ++stats_.deviceChanges;
      previousDevices_[k] = program.input.PlayerDevice[k];
    }
    return;
  }
  const bool newMatch = !wasInMatch || LooksLikeFirstFrame(program.match, previous_);
  if (newMatch) {
    framesThisMatch_ = 0;
    single_ = program.input.PlayerDevice[2] == ComputerDevice;
    ++stats_.matches;
    ++(single_ ? stats_.singleMatches : stats_.battleMatches);
  }
  ++framesThisMatch_;
  ++stats_.matchFrames;
  CheckMatch(program, newMatch);
  previous_ = program.match;
}

void FrameChecker::CheckMatch(const Program& program, bool newMatch) {
  const MatchState& m = program.match;
  const uint64_t frame = framesThisMatch_;

  SOAK_REQUIRE(single_ == (program.input.PlayerDevice[2] == ComputerDevice),
               "player 2 changed between the computer and a device during a match");

  int units = 0;
  for (int k = 1; k <= 2; ++k) {
    const PlayerState& p = m.Players[k];
    SOAK_REQUIRE(p.topUnit >= 0 && p.topUnit <= kMaxTopUnit,
                 "player " << k << "'s tower has " << p.topUnit + 1 << " units (match frame " << frame << ")");
    units += p.topUnit + 1;
    SOAK_REQUIRE(
        Finite(p.selected) && p.selected == std::floor(p.selected) && p.selected >= 0 && p.selected <= p.topUnit,
        "player " << k << "'s selection " << p.selected << " is not a unit of a tower with top " << p.topUnit
                  << " (match frame " << frame << ")");
    SOAK_REQUIRE(p.moveCooldown >= 0 && p.moveCooldown <= kMoveCooldownMax,
                 "player " << k << "'s moveCooldown is " << p.moveCooldown);
    SOAK_REQUIRE(Finite(p.thrust) && p.thrust <= 5.0, "player " << k << "'s thrust is " << p.thrust);
    SOAK_REQUIRE(p.shotWidth == kShotWidth && p.shotHeight == kShotHeight && p.spriteY == kSpriteY,
                 "player " << k << "'s shot size or sprite row changed");
    for (int j = 0; j <= p.topUnit; ++j) {
      const Unit& u = p.units[j];
      SOAK_REQUIRE(Finite(u.x) && Finite(u.y) && Finite(u.vy), "player " << k << "'s unit " << j
                                                                         << " is not a number: x " << u.x << " y "
                                                                         << u.y << " vy " << u.vy);
      SOAK_REQUIRE(u.x == kColumn[k], "player " << k << "'s unit " << j << " left its column: x " << u.x);
      SOAK_REQUIRE(u.y >= kNewUnitY && u.y <= kFloorY, "player " << k << "'s unit " << j << " is off the playfield: y "
                                                                 << u.y << " (match frame " << frame << ")");
      SOAK_REQUIRE(u.vy >= kFastestRise && u.vy <= kFastestFall,
                   "player " << k << "'s unit " << j << " moves at vy " << u.vy);
    }
    SOAK_REQUIRE(p.shots[10].active == kFalse, "player " << k << "'s shot slot 10 came into use");
    for (int i = 0; i < kShotSlots; ++i) {
      const Shot& s = p.shots[i];
      SOAK_REQUIRE(IsFlag(s.active), "player " << k << "'s shot " << i << " has flag " << s.active);
      if (s.active != kTrue) continue;
      SOAK_REQUIRE(Finite(s.x) && Finite(s.y) && Finite(s.vx),
                   "player " << k << "'s shot " << i << " is not a number: x " << s.x << " y " << s.y);
      SOAK_REQUIRE(s.vx > 0 && s.vx <= kShotTopSpeed, "player " << k << "'s shot " << i << " flies at " << s.vx);
      SOAK_REQUIRE(k == 1 ? s.x > kPlayer1ShotX && s.x <= kPlayer1DropX : s.x < kPlayer2ShotX && s.x >= kPlayer2DropX,
                   "player " << k << "'s shot " << i << " is in flight at x " << s.x);
      SOAK_REQUIRE(s.y >= kNewUnitY && s.y <= kFloorY, "player " << k << "'s shot " << i << " flies at y " << s.y);
    }

    // Ammunition plus shots in flight is the tower's units plus one, but for the shots that were
    // dropped and hit in one frame, each of which leaves one more.
    const int64_t surplus = Surplus(p);
    if (newMatch) {
      SOAK_REQUIRE(surplus == 0, "player " << k << " starts a match with ammo " << p.ammo << ", " << InFlight(p)
                                           << " shots in flight and " << p.topUnit + 1 << " units");
    } else {
      const int64_t grown = surplus - surplus_[k];
      const int candidates = DropAndHitCandidates(k, previous_.Players[k], p);
      SOAK_REQUIRE(grown >= 0 && grown <= candidates,
                   "player " << k << "'s ammunition is off: ammo " << p.ammo << " + " << InFlight(p)
                             << " in flight != " << p.topUnit + 1 << " units + 1 + " << surplus_[k]
                             << " from earlier drop-and-hit shots (changed by " << grown << " with " << candidates
                             << " shots that could have dropped and hit; match frame " << frame << ")");
      stats_.dropAndHit += static_cast<uint64_t>(grown);
      if (p.topUnit > previous_.Players[k].topUnit)
        stats_.hits += static_cast<uint64_t>(p.topUnit - previous_.Players[k].topUnit);
    }
    surplus_[k] = surplus;
  }
  SOAK_REQUIRE(units == kTotalUnits,
               "the towers hold " << units << " units between them (match frame " << frame << ")");

  for (int e = 0; e < kEffectSlots; ++e) {
    const Effect& effect = m.Effects[e];
    SOAK_REQUIRE(IsFlag(effect.active), "effect " << e << " has flag " << effect.active);
    if (effect.active != kTrue) continue;
    SOAK_REQUIRE(e < kSpawnedEffects, "effect slot " << e << " came into use");
    SOAK_REQUIRE(effect.age >= 1 && effect.age < kEffectLifetime,
                 "effect " << e << " is " << effect.age << " frames old");
    SOAK_REQUIRE(Finite(effect.x) && Finite(effect.y), "effect " << e << " is not a number");
  }

  SOAK_REQUIRE(m.ShotListCount >= 0 && m.ShotListCount < kShotListSlots,
               "the computer's shot list holds " << m.ShotListCount << " shots");
  for (int i = 0; i < kShotListSlots; ++i) {
    SOAK_REQUIRE(Finite(m.ShotListX[i]) && Finite(m.ShotListY[i]),
                 "the computer's shot list entry " << i << " is not a number");
  }
  // The unit the computer scanned last, of its tower as it stood before this frame's hits (two
  // shots may hit in one frame).
  SOAK_REQUIRE(m.ScanUnit >= 0 && m.ScanUnit <= kMaxTopUnit, "the computer scanned unit " << m.ScanUnit);
  for (int c = 0; c < kScanCells; ++c) {
    SOAK_REQUIRE(IsFlag(m.ScanGrid[c]), "the computer's scan grid cell " << c << " holds " << m.ScanGrid[c]);
  }
}

void FrameChecker::CheckFrontEnd(const Program& program) const {
  const FrontEndState& fe = program.frontEnd;
  SOAK_REQUIRE(fe.MenuCursor >= 0 && fe.MenuCursor <= 3, "the menu cursor is on item " << fe.MenuCursor);
  SOAK_REQUIRE(fe.MoveCooldown >= 0 && fe.MoveCooldown <= kMenuCooldownMax, "MoveCooldown is " << fe.MoveCooldown);
  SOAK_REQUIRE(fe.ChoiceCooldown >= 0 && fe.ChoiceCooldown <= kMenuCooldownMax,
               "ChoiceCooldown is " << fe.ChoiceCooldown);
  SOAK_REQUIRE(fe.ScrollPhase >= 0 && fe.ScrollPhase < kScrollPeriod, "ScrollPhase is " << fe.ScrollPhase);
  for (int i = 0; i < 4; ++i) {
    SOAK_REQUIRE(Finite(fe.TitleAngle[i]) && fe.TitleAngle[i] >= 0 && fe.TitleAngle[i] < 180,
                 "title letter " << i << " stands at angle " << fe.TitleAngle[i]);
    SOAK_REQUIRE(Finite(fe.TitleLift[i]) && fe.TitleLift[i] >= -30 && fe.TitleLift[i] <= 30,
                 "title letter " << i << " is lifted by " << fe.TitleLift[i]);
  }
}

void FrameChecker::CheckInput(const Program& program) const {
  const Input& input = program.input;
  SOAK_REQUIRE(input.PlayerDevice[0] == ComputerDevice, "PlayerDevice(0) is " << input.PlayerDevice[0]);
  for (int k = 1; k <= 2; ++k) {
    const int16_t d = input.PlayerDevice[k];
    SOAK_REQUIRE(d >= 0 && d <= 4 && (d != 0 || k == 2), "player " << k << " is on device " << d);
  }
  SOAK_REQUIRE(input.PlayerDevice[1] != input.PlayerDevice[2], "both players are on device " << input.PlayerDevice[1]);
  for (int d = 0; d < kDeviceRows; ++d) {
    const int16_t* row = input.InputState[d];
    SOAK_REQUIRE(row[AxisX] >= -1 && row[AxisX] <= 1 && row[AxisY] >= -1 && row[AxisY] <= 1,
                 "device " << d << " reads axes " << row[AxisX] << ", " << row[AxisY]);
    for (int b = Button1; b <= Button3; ++b) {
      const int16_t v = row[b];
      const bool valid =
          d == ComputerDevice ? v == 0 || v == 1 : (d <= KeySet2 ? v == 0 || v == 0x80 : v == 0 || v == -1);
      SOAK_REQUIRE(valid, "device " << d << " reads control " << b << " as " << v);
    }
  }
}

}  // namespace zepa::soak
