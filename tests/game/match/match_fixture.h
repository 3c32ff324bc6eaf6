// A freshly set-up match over the headless host, with helpers to drive single steps.
#pragma once

#include <gtest/gtest.h>

#include <array>

#include "game/match/match.h"
#include "game/match/match_steps.h"
#include "support/test_support.h"

namespace zepa::test {

// Where the four units of a settled full tower rest, from the bottom up.
constexpr std::array<double, 4> kRestY = {420, 388, 356, 324};

class MatchTest : public ::testing::Test {
 protected:
  MatchTest() {
    headless.LoadSheets();
    // Start-up puts the players on the two key sets.
    p.input.PlayerDevice[1] = KeySet1;
    p.input.PlayerDevice[2] = KeySet2;
    SetUpMatch(p.match, frame, p.input);
  }

  PlayerState& Player(int k) { return p.match.Players[k]; }
  InputRow& Row(int k) { return p.input.InputState[p.input.PlayerDevice[k]]; }

  // Both players' controls and physics, as step 5 of a frame.
  void StepControls(int frames = 1) {
    for (int f = 0; f < frames; ++f) {
      ControlsStep(Player(1), Row(1), frame.PreviousButton2[1], 1, p.sound.Cues);
      ControlsStep(Player(2), Row(2), frame.PreviousButton2[2], 2, p.sound.Cues);
    }
  }

  // Lets both start towers fall onto the floor and each other.
  void Settle() { StepControls(120); }

  // Puts a shot of player k in flight.
  Shot& Fire(int k, int slot, double x, double y, double vx = 0) {
    Shot& shot = Player(k).shots[slot];
    shot = Shot{x, y, vx, kTrue};
    return shot;
  }

  int ShotsInFlight(int k) {
    int count = 0;
    for (const Shot& shot : Player(k).shots) count += shot.active == kTrue ? 1 : 0;
    return count;
  }

  HeadlessProgram headless;
  Program& p = *headless.program;
  MatchFrameState frame;
};

}  // namespace zepa::test
