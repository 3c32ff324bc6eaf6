// The cues the game's steps post for the sound effects: a small fixed list per frame that the
// Sound subsystem plays when the frame is flipped. Steps take the list as one of their tables.
#pragma once

#include <array>
#include <cstdint>

namespace zepa {

// Every sound a step can ask for. The values number the effects' slots.
enum class Cue : uint8_t {
  kCursorStep,      // a menu cursor moves
  kChoice,          // a menu item is chosen
  kDeviceChange,    // the option screen changes a player's device
  kPanelSwap,       // the menu panels start to swap
  kCurtain,         // the curtain starts to close before a single-player match
  kShotPlayer1,     // player 1 fires
  kShotPlayer2,     // player 2 (a person or the computer) fires
  kHit,             // a shot strikes a unit
  kUnitDrop,        // the struck unit, won by the shooter, lands on the shooter's tower
  kShotRefused,     // a player presses fire with no ammunition or no free shot
  kLeftTowerWins,   // player 1 takes the last unit
  kRightTowerWins,  // player 2, a person, takes the last unit
  kComputerWins,    // the computer takes the last unit
};
inline constexpr int kCueKinds = 13;

// The cues posted since the last flip. A full list drops the new cue, like every pool of the game.
inline constexpr int kCueSlots = 16;
struct CueList {
  std::array<Cue, kCueSlots> cues{};
  int16_t count = 0;

  void Post(Cue cue) {
    if (count < kCueSlots) cues[static_cast<std::size_t>(count++)] = cue;
  }
};

}  // namespace zepa
