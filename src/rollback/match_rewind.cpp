// The frames kept, and playing them again.
#include "rollback/match_rewind.h"

#include <algorithm>
#include <cassert>

namespace zepa {

// Keeps a ring of sessions, each saved just before its frame's rules ran, with counts of the cues
// heard for that frame. Save adds frames in order and moves the kept window along. To correct the
// past, a caller rewrites a frame's row through Controls, then calls Replay, which reruns the
// rules from there and overwrites the later saved sessions. Unheard compares cue counts so that a
// rerun posts only the extra sounds.
void MatchRewind::Start() {
  first_ = 0;
  next_ = 0;
}

void MatchRewind::Save(uint32_t frame, const MatchSession& before) {
  assert(frame <= next_ && frame >= first_);
  Kept& slot = Slot(frame);
  slot.before = before;
  // Only a new frame clears the counts, which still belong to the frame 16 earlier in the same
  // slot.
  if (frame == next_) {
    slot.heard.fill(0);
    ++next_;
  }
  // Saving frame 16 reuses slot 0 and makes next_ 17, so first_ becomes 1 and frame 0 is no longer
  // held.
  if (next_ - first_ > kKept) first_ = next_ - kKept;
}

void MatchRewind::Heard(uint32_t frame, const Cue* cues, int count) {
  Kept& slot = Slot(frame);
  for (int i = 0; i < count; ++i) ++slot.heard[static_cast<size_t>(cues[i])];
}

void MatchRewind::Unheard(uint32_t frame, const CueList& posted, CueList& fresh, bool hear) {
  Kept& slot = Slot(frame);
  std::array<uint8_t, kCueKinds> now{};
  for (int i = 0; i < posted.count; ++i) {
    const Cue cue = posted.cues[static_cast<size_t>(i)];
    uint8_t& count = now[static_cast<size_t>(cue)];
    ++count;
    uint8_t& heard = slot.heard[static_cast<size_t>(cue)];
    // With one hit heard and two posted now, only the second is fresh. Posting fewer than were
    // heard leaves the count as it was.
    if (count > heard) {
      if (hear) heard = count;
      fresh.Post(cue);
    }
  }
}

bool MatchRewind::Holds(uint32_t frame) const { return frame >= first_ && frame < next_; }

MatchControls& MatchRewind::Controls(uint32_t frame) {
  assert(Holds(frame));
  return Slot(frame).before.controls;
}

const MatchSession& MatchRewind::Before(uint32_t frame) const {
  assert(Holds(frame));
  return Slot(frame).before;
}

Rerun MatchRewind::Replay(MatchSession& session, uint32_t from, uint32_t through, CueList& cues) {
  assert(Holds(from) && Holds(through) && from <= through);
  Rerun rerun;
  session = Slot(from).before;
  for (uint32_t f = from; f <= through; ++f) {
    Kept& slot = Slot(f);
    // The first frame needs no merging: its saved session was restored whole, corrected controls
    // included.
    if (f != from) {
      // The computer's row is written by the rules of the frame before, not read from outside.
      InputRow computer;
      std::copy_n(session.controls.InputState[ComputerDevice], kControls, computer);
      session.controls = slot.before.controls;
      std::copy_n(computer, kControls, session.controls.InputState[ComputerDevice]);
      // Saved before the rules change the session, so a later rollback can start from this
      // corrected frame.
      slot.before = session;
    }
    CueList posted;
    rerun.frame = f;
    rerun.step = MatchRules(session, posted);
    if (rerun.step.outcome != MatchOutcome::kRunning) {
      // The counts stay unmarked, so if the caller holds this end, the cues are still fresh when
      // the frame is played again.
      Unheard(f, posted, rerun.endCues, false);
      break;
    }
    Unheard(f, posted, cues, true);
  }
  return rerun;
}

}  // namespace zepa
