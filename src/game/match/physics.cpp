// A player's controls step: thrust, the selection, firing, and the tower falling and stacking
// under gravity. Player 2 goes through it unchanged whether a person or the computer steers.
#include "game/match/match_numbers.h"
#include "game/match/match_steps.h"
#include "sound/cues.h"

namespace zepa {

namespace {
int Index(double selected) { return static_cast<int>(selected); }
}  // namespace

void ControlsStep(PlayerState& player, const InputRow& controls, int16_t& previousButton2, int k, CueList& cues) {
  // The start value 2.0 only matters when the button is already down in the first frame.
  if (controls[Button1] != 0) {
    player.units[Index(player.selected)].vy -= player.thrust;
    player.thrust -= kThrustDecay;
  } else {
    player.thrust = kReleasedThrust;
  }

  if (player.moveCooldown >= 1) {
    --player.moveCooldown;
  } else {
    const int16_t axis = controls[AxisY];
    if (player.topUnit > player.selected && axis < 0) {
      player.selected += 1;
      player.moveCooldown = kMoveCooldown;
    }
    if (player.selected > 0 && axis > 0) {
      player.selected -= 1;
      player.moveCooldown = kMoveCooldown;
    }
  }
  const int n = Index(player.selected);

  // Firing is edge-triggered: any change to a nonzero value is a press, whatever the source's value.
  const int16_t button = controls[Button2];
  const bool pressed = button != previousButton2 && button != 0;
  bool fired = false;
  if (pressed && player.ammo > 0) {
    for (int i = 0; i < kFiringSlots; ++i) {
      Shot& shot = player.shots[i];
      if (shot.active == kTrue) continue;
      shot.active = kTrue;
      --player.ammo;
      shot.x = k == 1 ? kPlayer1ShotX : kPlayer2ShotX;
      shot.vx = 0;
      shot.y = player.units[n].y;
      fired = true;
      break;
    }
  }
  if (pressed) cues.Post(!fired ? Cue::kShotRefused : k == 1 ? Cue::kShotPlayer1 : Cue::kShotPlayer2);
  previousButton2 = button;

  player.units[n].vy += kSelectedDrag;

  // Bottom-up: each unit against the one below as it moved this frame and the one above as it
  // stood last frame. Only the base touches the floor and only the top the ceiling.
  const int top = player.topUnit;
  for (int j = 0; j <= top; ++j) {
    Unit& unit = player.units[j];
    unit.vy += kGravity;
    if (unit.vy > kFastestFall) unit.vy = kFastestFall;
    if (unit.vy < kFastestRise) unit.vy = kFastestRise;
    unit.y += unit.vy;
    if (j == 0) {
      if (unit.y > kFloorY) {
        unit.vy = 0;
        unit.y = kFloorY;
      }
    } else {
      const Unit& below = player.units[j - 1];
      if (unit.y + kUnitHeight > below.y) {
        unit.vy = below.vy;
        unit.y = below.y - kUnitHeight;
        const auto bit = static_cast<uint16_t>(1u << j);
        if ((player.landing & bit) != 0) {
          player.landing = static_cast<uint16_t>(player.landing & ~bit);
          cues.Post(Cue::kUnitDrop);
        }
      }
    }
    if (j == top) {
      if (unit.y < kCeilingY) {
        unit.vy = 0;
        unit.y = kCeilingY;
      }
    } else {
      const Unit& above = player.units[j + 1];
      if (above.y + kUnitHeight > unit.y) unit.y = above.y + kUnitHeight;
    }
  }
}

}  // namespace zepa
