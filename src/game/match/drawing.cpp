// One player's side of the match picture: the tower, the selection marker, the shaking shots and
// the ammunition row, all from the character sheet.
#include <algorithm>
#include <cmath>

#include "core/random.h"
#include "game/match/match_numbers.h"
#include "game/match/match_steps.h"
#include "graphics/graphics.h"

namespace zepa {

namespace {
constexpr int kUnitSpriteHeight = static_cast<int>(kUnitHeight);
constexpr int kBaseSpriteY = 160;
constexpr int kBaseHeight = 47;  // reaches 15 rows below the unit's box
constexpr int kMarkerSpriteY = 0;
constexpr int kShotSize = 32;
constexpr int kShake = 5;
constexpr int kAmmoRowY = 10;
constexpr int kAmmoSpacing = 35;

int Floor(double v) { return static_cast<int>(std::floor(v)); }
}  // namespace

void DrawTower(Graphics& g, Random& random, const PlayerState& player, int k) {
  const int column = k == 1 ? 0 : 96;
  const int shotColumn = column + kUnitWidth;

  g.BlitKeyed(Floor(player.units[0].x), Floor(player.units[0].y), kCharacterSheet, column, kBaseSpriteY, kUnitWidth,
              kBaseHeight);
  for (int b = 1; b <= player.topUnit; ++b) {
    g.BlitKeyed(Floor(player.units[b].x), Floor(player.units[b].y), kCharacterSheet, column, player.spriteY, kUnitWidth,
                kUnitSpriteHeight);
  }
  const Unit& selected = player.units[static_cast<int>(player.selected)];
  g.BlitKeyed(Floor(selected.x), Floor(selected.y), kCharacterSheet, column, kMarkerSpriteY, kUnitWidth,
              kUnitSpriteHeight);

  for (int i = 0; i < kFiringSlots; ++i) {
    const Shot& shot = player.shots[i];
    if (shot.active != kTrue) continue;
    const double r1 = random.Next();
    const double r2 = random.Next();
    g.BlitKeyed(Floor(shot.x) + Floor(kShake * r1), Floor(shot.y) + Floor(kShake * r2), kCharacterSheet, shotColumn,
                player.spriteY, kShotSize, kShotSize);
  }

  // The rail has a place for every icon a player can hold but the one a shot dropped and scoring at
  // once brings; that one, and any beyond, would hang past the rail's inner end.
  const int icons = std::min<int>(player.ammo, kAmmoRailPlaces);
  for (int d = 1; d <= icons; ++d) {
    const int x = k == 1 ? kAmmoSpacing * d - 22 : 640 - kAmmoSpacing * d;
    g.BlitKeyed(x, kAmmoRowY, kCharacterSheet, shotColumn, player.spriteY, kShotSize, kShotSize);
  }
}

}  // namespace zepa
