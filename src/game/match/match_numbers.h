// The match's numbers, in one place for the match, the soak's checks and the benchmarks: the
// playfield, the towers, the shots and the effects. Positions are screen pixels, speeds pixels per
// frame, durations frames.
#pragma once

#include <cstdint>

namespace zepa {

// --- The playfield and the towers ---
inline constexpr double kPlayer1Column = 30;  // x of player 1's units; it never changes
inline constexpr double kPlayer2Column = 540;
inline constexpr double kUnitHeight = 32;  // every unit counts as 64 x 32 in the rules
inline constexpr int kUnitWidth = 64;
inline constexpr double kFloorY = 420;    // the lowest y of the base unit
inline constexpr double kCeilingY = 0;    // the highest y of the top unit
inline constexpr double kNewUnitY = -32;  // a won unit starts wholly above the screen
inline constexpr int kTotalUnits = 8;     // two towers of four at the start; hits only move units across
inline constexpr int kMostUnits = 7;      // a tower with every unit but the other's base

// --- A new match ---
inline constexpr int kStartUnitSlots = 10;  // slots 0..9 get start positions; slot 10 is left alone
inline constexpr double kStartY = 200;      // unit j starts at 200 - 33 j
inline constexpr double kStartSpacing = 33;
inline constexpr int16_t kStartTopUnit = 3;
inline constexpr int16_t kStartAmmo = 5;
inline constexpr double kStartThrust = 2.0;
inline constexpr double kShotWidth = 32;  // both players' shots in the hit tests
inline constexpr double kShotHeight = 29;
inline constexpr int16_t kSpriteY = 64;
inline constexpr int kKeptEffectsFrom = 21;  // effects 21..30 run on from the last match, deliberately

// --- Controls and physics ---
inline constexpr double kReleasedThrust = 5.0;
inline constexpr double kThrustDecay = 0.05;  // no lower limit: a push held past 100 frames pulls down
inline constexpr int16_t kMoveCooldown = 10;
inline constexpr double kSelectedDrag = 0.1;
inline constexpr double kGravity = 0.2;
inline constexpr double kFastestFall = 3.0;
inline constexpr double kFastestRise = -5.0;

// --- Shots ---
inline constexpr double kPlayer1ShotX = 94;  // where a new shot starts
inline constexpr double kPlayer2ShotX = 520;
inline constexpr double kShotAcceleration = 0.1;
inline constexpr double kShotTopSpeed = 3;
inline constexpr double kPlayer1DropX = 600;  // player 1's shot is dropped past this x
inline constexpr double kPlayer2DropX = 20;   // player 2's below this one
// The hit zones are fixed numbers, not the units' column: player 1's lies 10 pixels right of
// player 2's tower, deliberately.
inline constexpr double kPlayer1HitFrom = 550;  // x + shotWidth > 550 and x < 614
inline constexpr double kPlayer1HitTo = 614;
inline constexpr double kPlayer2HitFrom = 30;  // x + shotWidth > 30 and x < 94
inline constexpr double kPlayer2HitTo = 94;

// --- Hit effects ---
inline constexpr int kSpawnSlots = 30;  // entry 30 is aged and drawn but never filled, deliberately
inline constexpr int16_t kEffectLifetime = 50;

// --- The ammunition rail ---
// The rail along the top holds eight icons, the most a player keeps in play (seven units and one);
// only a shot dropped and scoring in one frame brings a ninth, which has no place on it.
inline constexpr int kAmmoRailPlaces = 8;

}  // namespace zepa
