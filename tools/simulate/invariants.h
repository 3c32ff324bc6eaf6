// The rules the soak holds every presented frame to: the match's towers, shots and ammunition,
// the effects and the computer's tables, the front end's counters and the input table. A broken
// rule is reported as a Violation with a message that says what, where and by how much.
#pragma once

#include <cstdint>
#include <string>

#include "app/program.h"

namespace zepa::soak {

// Thrown out of the frame hook; deliberately not a std::exception, so that nothing in the game
// can mistake it for a platform error.
struct Violation {
  std::string message;
};

struct CheckStats {
  uint64_t matchFrames = 0;
  uint64_t matches = 0;
  uint64_t singleMatches = 0;
  uint64_t battleMatches = 0;
  // Shots that left the playfield and hit in the same frame (the one time ammunition grows by 3).
  uint64_t dropAndHit = 0;
  uint64_t hits = 0;
  // Changes of the players' devices, made on the option screen.
  uint64_t deviceChanges = 0;
};

class FrameChecker {
 public:
  // Starts watching a fresh program (its state as constructed, before start-up).
  void Reset(const Program& program);

  // Called once per presented frame. Throws Violation when a rule is broken.
  void OnPresentedFrame(const Program& program);

  bool InMatch() const { return inMatch_; }
  bool SingleMatch() const { return single_; }
  // Frames presented since the current match began (0 outside a match).
  uint64_t FramesThisMatch() const { return framesThisMatch_; }
  const CheckStats& Stats() const { return stats_; }

 private:
  void CheckMatch(const Program& program, bool newMatch);
  void CheckFrontEnd(const Program& program) const;
  void CheckInput(const Program& program) const;

  CheckStats stats_;
  bool havePrevious_ = false;
  bool inMatch_ = false;
  bool single_ = false;
  uint64_t framesThisMatch_ = 0;
  double previousTitle_[4]{};
  int16_t previousScroll_ = 0;
  int16_t previousDevices_[3]{};
  MatchState previous_{};
  int64_t surplus_[3]{};  // per player: ammunition the drop-and-hit case added this match
};

}  // namespace zepa::soak
