// A freshly set-up match over plain tables: a session and a cue list, no program, no pictures.
// The rule steps are driven one by one on it.
#pragma once

#include <gtest/gtest.h>

#include <array>

#include "game/match/match.h"
#include "game/match/match_session.h"
#include "game/match/match_steps.h"
#include "support/test_support.h"

namespace zepa::test {

// Where the four units of a settled full tower rest, from the bottom up.
constexpr std::array<double, 4> kRestY = {420, 388, 356, 324};

class MatchTest : public ::testing::Test {
 protected:
  MatchTest() {
    // Start-up puts the players on the two key sets.
    controls.PlayerDevice[1] = KeySet1;
    controls.PlayerDevice[2] = KeySet2;
    SetUpMatch(session);
  }

  PlayerState& Player(int k) { return match.Players[k]; }
  InputRow& Row(int k) { return controls.InputState[controls.PlayerDevice[k]]; }

  // Both players' controls and physics, as a frame's rules run them.
  void StepControls(int frames = 1) {
    for (int f = 0; f < frames; ++f) {
      ControlsStep(Player(1), Row(1), frame.PreviousButton2[1], 1, cues);
      ControlsStep(Player(2), Row(2), frame.PreviousButton2[2], 2, cues);
    }
  }

  // The whole rules of one frame; false once the match has ended.
  bool RulesFrame() { return MatchRules(session, cues).outcome == MatchOutcome::kRunning; }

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

  MatchSession session;
  MatchState& match = session.state;
  MatchFrameState& frame = session.frame;
  MatchControls& controls = session.controls;
  Random& random = session.random;
  CueList cues;
};

// The same tables, drawn into a headless program's back buffer over the test pictures.
class PictureTest : public MatchTest {
 protected:
  PictureTest() { headless.LoadSheets(); }

  HeadlessProgram headless;
  Program& p = *headless.program;
};

}  // namespace zepa::test
