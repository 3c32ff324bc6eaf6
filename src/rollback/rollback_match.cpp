// Prediction, correction and the held end of a match played with rollback.
#include "rollback/rollback_match.h"

#include <algorithm>

#include "graphics/graphics.h"

namespace zepa {

namespace {
void CopyRow(const int16_t* from, int16_t* to) { std::copy_n(from, kControls, to); }
}  // namespace

int16_t* RollbackMatch::RemoteRow(MatchControls& controls) const {
  const int16_t device = controls.PlayerDevice[remote_];
  if (device == ComputerDevice || device < 0 || device >= kDeviceRows) return nullptr;
  return controls.InputState[device];
}

void RollbackMatch::Begin(const MatchSession& session) {
  rewind_.Start();
  arrivals_.fill({});
  frame_ = 0;
  confirmed_ = 0;
  checked_ = 0;
  played_ = 0;
  heldEnd_ = false;
  MatchControls controls = session.controls;
  const int16_t* row = RemoteRow(controls);
  remoteRow_ = row != nullptr;
  // Until the first real row comes, the other player holds what the set-up saw, the row of the
  // frame both machines last played alike.
  prediction_ = {};
  if (row != nullptr) CopyRow(row, prediction_.values);
}

const RollbackMatch::Arrival* RollbackMatch::Known(uint32_t frame) const {
  const Arrival& a = arrivals_[frame % kArrivalRing];
  return a.known && a.frame == frame ? &a : nullptr;
}

bool RollbackMatch::Arrived(uint32_t frame, const PlayerRow& row) {
  if (frame < confirmed_) return true;
  if (frame >= confirmed_ + kArrivalRing) return false;
  Arrival& a = arrivals_[frame % kArrivalRing];
  if (a.known && a.frame == frame) return true;
  a = {true, frame, row};
  while (const Arrival* next = Known(confirmed_)) {
    prediction_ = next->row;
    ++confirmed_;
  }
  return true;
}

bool RollbackMatch::CanPlay() const {
  if (!remoteRow_) return true;
  if (heldEnd_) return frame_ < confirmed_;
  return frame_ < confirmed_ + kMaxRollbackFrames;
}

const MatchSession* RollbackMatch::ConfirmedAfter(uint32_t frame) const {
  const uint32_t played = remoteRow_ ? confirmed_ : frame_;
  if (frame >= played || frame + 1 >= frame_ || !rewind_.Holds(frame + 1) || frame + 1 > checked_) return nullptr;
  return &rewind_.Before(frame + 1);
}

MatchOutcome RollbackMatch::HoldEnd(uint32_t frame, MatchSession& session, Graphics& graphics) {
  heldEnd_ = true;
  ++stats_.heldEnds;
  frame_ = frame;
  session = rewind_.Before(frame);
  // The player goes on seeing the frame before, as a held frame in lockstep.
  if (frame > 0 && rewind_.Holds(frame - 1)) {
    MatchSession scratch = rewind_.Before(frame - 1);
    CueList unheard;
    MatchStep step = MatchRules(scratch, unheard);
    if (step.outcome == MatchOutcome::kRunning) DrawMatch(graphics, scratch.state, step.picture);
  }
  return MatchOutcome::kRunning;
}

MatchOutcome RollbackMatch::Play(MatchSession& session, Graphics& graphics, CueList& cues) {
  const uint32_t f = frame_;
  // A frame played before (its end was held) keeps the controls it first read: this machine's
  // input of a frame is taken once.
  const MatchControls read = rewind_.Holds(f) ? rewind_.Controls(f) : session.controls;
  heldEnd_ = false;

  // The frames since the first wrong prediction, played again with what is known now: the real
  // row where it has come, the newer prediction where it has not.
  uint32_t from = f;
  if (remoteRow_) {
    for (uint32_t j = checked_; j < f; ++j) {
      const Arrival* real = Known(j);
      const PlayerRow& want = real != nullptr ? real->row : prediction_;
      int16_t* used = RemoteRow(rewind_.Controls(j));
      if (!std::equal(used, used + kControls, want.values)) {
        CopyRow(want.values, used);
        from = std::min(from, j);
      }
    }
  }
  if (from < f) {
    ++stats_.rollbacks;
    stats_.rerunFrames += f - from;
    stats_.longestRollback = std::max(stats_.longestRollback, f - from);
    ++stats_.lengths[std::min<uint32_t>(f - from, kMaxRollbackFrames)];
    const Rerun rerun = rewind_.Replay(session, from, f - 1, cues);
    if (rerun.step.outcome != MatchOutcome::kRunning) {
      // With the real input, the match ended earlier than the prediction showed; it ends there if
      // that frame is confirmed, its cues heard now.
      if (rerun.frame >= confirmed_) return HoldEnd(rerun.frame, session, graphics);
      for (int i = 0; i < rerun.endCues.count; ++i) cues.Post(rerun.endCues.cues[static_cast<size_t>(i)]);
      frame_ = rerun.frame;
      return rerun.step.outcome;
    }
    // The computer's row is the rules' own, as they left it in the frames played again.
    MatchControls controls = read;
    CopyRow(session.controls.InputState[ComputerDevice], controls.InputState[ComputerDevice]);
    session.controls = controls;
  } else {
    session.controls = read;
  }
  checked_ = remoteRow_ ? std::min(confirmed_, f) : f;

  const bool predicted = remoteRow_ && Known(f) == nullptr;
  if (int16_t* row = RemoteRow(session.controls)) {
    const Arrival* real = Known(f);
    CopyRow(real != nullptr ? real->row.values : prediction_.values, row);
  }
  rewind_.Save(f, session);
  CueList posted;
  MatchStep step = MatchRules(session, posted);
  const bool ends = step.outcome != MatchOutcome::kRunning;
  // A prediction never ends the match: its cues are let go and the frame waits for the real row.
  if (ends && predicted) return HoldEnd(f, session, graphics);
  // What was heard when the frame was first played, before its end was held, is not heard again.
  rewind_.Unheard(f, posted, cues, true);
  if (ends) return step.outcome;
  if (f >= played_) {
    ++stats_.frames;
    if (predicted) ++stats_.predictedFrames;
    played_ = f + 1;
  }
  DrawMatch(graphics, session.state, step.picture);
  frame_ = f + 1;
  return MatchOutcome::kRunning;
}

}  // namespace zepa
