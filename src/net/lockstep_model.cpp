// The modelled pair of machines.
#include "net/lockstep_model.h"

#include <algorithm>

namespace zepa::net {

namespace {
// Counted from each side's own start, so a late joiner gets the same grace as the host.
constexpr uint32_t kSettleMs = 2000;
}

LockstepModel::LockstepModel(MemoryChannel& channel, SessionSettings host, SessionSettings joiner,
                             uint32_t joinerLateMs)
    : channel_(channel),
      sides_{PacedPlayer(channel.EndA(), std::move(host), 0),
             PacedPlayer(channel.EndB(), std::move(joiner), joinerLateMs)} {}

void LockstepModel::SetInputs(std::function<uint8_t(uint32_t)> host, std::function<uint8_t(uint32_t)> joiner) {
  sides_[0].SetInput(std::move(host));
  sides_[1].SetInput(std::move(joiner));
}

// The clock carries on from the previous call, while `frames` is compared with each side's total
// since construction, not with what this call added.
void LockstepModel::Run(uint64_t frames, uint32_t limitMs) {
  const uint32_t end = now_ + limitMs;
  // A session that had already ended does not stop this run, so the other side can still be
  // stepped.
  const bool endedBefore[2] = {sides_[0].Session().State() == SessionState::kEnded,
                               sides_[1].Session().State() == SessionState::kEnded};
  // Compared with != because `end` may wrap past zero.
  while (now_ != end) {
    channel_.SetNow(now_);
    for (PacedPlayer& side : sides_) side.Step(now_);
    bool over = false;
    for (int i = 0; i < 2; ++i) over = over || (!endedBefore[i] && sides_[i].Session().State() == SessionState::kEnded);
    const bool done = std::all_of(std::begin(sides_), std::end(sides_),
                                  [frames](const PacedPlayer& s) { return s.Stats().frames >= frames; });
    // Returns before the clock moves, so the next call steps this same millisecond again.
    if (over || done) return;
    ++now_;
  }
}

void PacedPlayer::Step(uint32_t now) {
  // The signed difference keeps the order right across a clock wrap.
  if (frozen_ || static_cast<int32_t>(now - bornAtMs_) < 0) return;
  LockstepSession& s = session_;
  s.Poll(now);
  if (!started_) {
    if (!s.Started(now)) return;
    started_ = true;
    startedAtMs_ = now;
    dueMs_ = now;
  }
  if (s.State() != SessionState::kRunning || now < dueMs_) return;
  // Step comes back here every millisecond while the frame is held; the flag makes the input be
  // asked for and submitted once per frame.
  if (!submitted_) {
    s.SubmitLocal(input_ ? input_(s.Frame()) : 0, now);
    submitted_ = true;
  }
  if (!s.Ready()) return;
  // The due time has a fraction: due at 1016.67 and played at 1017 gives 0.33, which is no
  // lateness.
  const double held = now - dueMs_;
  if (now - startedAtMs_ >= kSettleMs) {
    stats_.heldMs += static_cast<uint32_t>(held);
    if (held > kFrameMs) ++stats_.stalls;
    stats_.longestStallMs = std::max(stats_.longestStallMs, static_cast<uint32_t>(held));
  }
  played_.push_back(s.Advance(now));
  submitted_ = false;
  ++stats_.frames;
  // Asked after Advance, which updates the lead this wait depends on.
  const uint32_t extra = s.ExtraWaitMs();
  stats_.slowedMs += extra;
  // A late frame restarts the schedule from now: lost time is never made up. Up to a millisecond
  // late keeps the cadence, as the display's schedule does.
  dueMs_ = (held > 1 ? static_cast<double>(now) : dueMs_) + kFrameMs + extra;
}

}  // namespace zepa::net
