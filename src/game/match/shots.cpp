// Shots in flight: movement, the drop at the far edge, hits on the other tower, the unit moving
// from the victim's tower to the shooter's, and the end of the match.
#include "game/match/match_numbers.h"
#include "game/match/match_steps.h"
#include "sound/cues.h"

namespace zepa {

namespace {
// Player 1's shots fly right, player 2's left.
bool Dropped(int k, double x) { return k == 1 ? x > kPlayer1DropX : x < kPlayer2DropX; }
bool InHitZone(int k, double x, double width) {
  return k == 1 ? x + width > kPlayer1HitFrom && x < kPlayer1HitTo : x < kPlayer2HitTo && x + width > kPlayer2HitFrom;
}
}  // namespace

bool ShotStep(MatchState& match, int k, CueList& cues) {
  PlayerState& shooter = match.Players[k];
  PlayerState& victim = match.Players[3 - k];
  for (int i = 0; i < kFiringSlots; ++i) {
    Shot& shot = shooter.shots[i];
    if (shot.active != kTrue) continue;

    shot.vx += kShotAcceleration;
    if (shot.vx > kShotTopSpeed) shot.vx = kShotTopSpeed;
    shot.x = k == 1 ? shot.x + shot.vx : shot.x - shot.vx;
    if (Dropped(k, shot.x)) {
      shot.active = kFalse;
      ++shooter.ammo;
    }

    // Tested even when just dropped: a dropped shot that still overlaps a unit scores too, and
    // brings back 3 ammunition in all. Deliberate.
    const int top = victim.topUnit;
    for (int j = 0; j <= top; ++j) {
      const double unitY = victim.units[j].y;
      if (!(InHitZone(k, shot.x, shooter.shotWidth) && shot.y + shooter.shotHeight > unitY &&
            unitY + kUnitHeight > shot.y)) {
        continue;
      }
      shooter.ammo = static_cast<int16_t>(shooter.ammo + 2);
      shot.active = kFalse;
      SpawnEffect(match, shot.x, shot.y);
      cues.Post(Cue::kHit);
      // The units above move down one slot and keep their place on the screen. The table's last
      // slot has nothing above it to copy.
      for (int s = j; s <= victim.topUnit && s + 1 < kUnitSlots; ++s) victim.units[s] = victim.units[s + 1];
      // A won unit still falling onto the victim's tower moves down a slot with the rest.
      const auto below = static_cast<uint16_t>((1u << j) - 1);
      victim.landing = static_cast<uint16_t>((victim.landing & below) | ((victim.landing >> (j + 1)) << j));
      if (victim.topUnit == 0) return true;
      // A selection above the hit unit keeps its number and so lands on the unit that was above.
      if (victim.selected == victim.topUnit) victim.selected -= 1;
      // A tower already filling every slot takes no more (a match never gets there).
      if (shooter.topUnit + 1 < kUnitSlots) {
        ++shooter.topUnit;
        shooter.units[shooter.topUnit].y = kNewUnitY;
        shooter.landing = static_cast<uint16_t>(shooter.landing | (1u << shooter.topUnit));
      }
      --victim.topUnit;
      --victim.ammo;
      break;
    }
  }
  return false;
}

}  // namespace zepa
