// The last frames of a match as they were played, so that any of them can be played again: the
// session before each frame's rules (with the controls that frame read) and the cues heard for it.
#pragma once

#include <array>
#include <cstdint>

#include "game/match/match_session.h"
#include "game/match/match_steps.h"
#include "sound/cues.h"

namespace zepa {

// The most frames a rollback goes back.
inline constexpr int kMaxRollbackFrames = 8;

struct Rerun {
  uint32_t frame = 0;  // the last frame run again: `through`, or the one whose hit ended the match
  MatchStep step;      // that frame's, for its drawing while the match runs
  // When a hit ended the match: that frame's cues not heard before, for the caller to post only if
  // the end stands.
  CueList endCues;
};

class MatchRewind {
 public:
  // The frames kept, more than a rollback needs: a frame held ahead of the confirmed ones is kept
  // with them.
  static constexpr uint32_t kKept = 16;

  // A new match, whose frames count from 0.
  void Start();
  // Frame `frame` is about to run its rules from `before`. A frame saved again keeps what was heard
  // for it, and the frames after it stay kept: the controls they read are still theirs.
  void Save(uint32_t frame, const MatchSession& before);
  // The cues heard when the frame was played.
  void Heard(uint32_t frame, const Cue* cues, int count);
  // Of the cues the frame posted, those not heard for it before, into `fresh`; marked heard when
  // `hear`.
  void Unheard(uint32_t frame, const CueList& posted, CueList& fresh, bool hear);
  // The frame's session is kept.
  bool Holds(uint32_t frame) const;
  // The controls the frame runs with, to correct before running it again. Only for a frame held.
  MatchControls& Controls(uint32_t frame);
  const MatchSession& Before(uint32_t frame) const;

  // Restores the session saved before `from` and runs the rules of frames from..through again,
  // each with its saved controls (the computer's row is the rules' own), saving each again. The
  // cues already heard for a frame are not posted again; those that happen for the first time are
  // posted into `cues`, late; those heard that no longer happen are let go, since an effect is
  // short and already under way. A hit that ends the match stops the run at its frame, whose cues
  // are handed back unheard.
  Rerun Replay(MatchSession& session, uint32_t from, uint32_t through, CueList& cues);

 private:
  struct Kept {
    MatchSession before;
    // How many of each cue were heard for the frame: a cue the frame posts again is not heard again.
    std::array<uint8_t, kCueKinds> heard{};
  };
  Kept& Slot(uint32_t frame) { return kept_[frame % kKept]; }
  const Kept& Slot(uint32_t frame) const { return kept_[frame % kKept]; }

  std::array<Kept, kKept> kept_{};
  uint32_t first_ = 0;  // the oldest frame kept
  uint32_t next_ = 0;   // the first frame not kept
};

}  // namespace zepa
