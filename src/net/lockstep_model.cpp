// The modelled pair of machines.
#include "net/lockstep_model.h"

#include <algorithm>

namespace zepa::net {

namespace {
constexpr uint32_t kSettleMs = 2000;
}

LockstepModel::LockstepModel(MemoryChannel& channel, SessionSettings host, SessionSettings joiner,
                             uint32_t joinerLateMs)
    : channel_(channel),
      sides_{Side(channel.EndA(), std::move(host), 0), Side(channel.EndB(), std::move(joiner), joinerLateMs)} {}

void LockstepModel::SetInputs(std::function<uint8_t(uint32_t)> host, std::function<uint8_t(uint32_t)> joiner) {
  sides_[0].input = std::move(host);
  sides_[1].input = std::move(joiner);
}

void LockstepModel::Run(uint64_t frames, uint32_t limitMs) {
  const uint32_t end = now_ + limitMs;
  const bool endedBefore[2] = {sides_[0].session.State() == SessionState::kEnded,
                               sides_[1].session.State() == SessionState::kEnded};
  while (now_ != end) {
    channel_.SetNow(now_);
    for (Side& side : sides_) Step(side);
    bool over = false;
    for (int i = 0; i < 2; ++i) over = over || (!endedBefore[i] && sides_[i].session.State() == SessionState::kEnded);
    const bool done =
        std::all_of(std::begin(sides_), std::end(sides_), [frames](const Side& s) { return s.stats.frames >= frames; });
    if (over || done) return;
    ++now_;
  }
}

void LockstepModel::Step(Side& side) {
  if (side.frozen || static_cast<int32_t>(now_ - side.bornAtMs) < 0) return;
  LockstepSession& s = side.session;
  s.Poll(now_);
  if (!side.started) {
    if (!s.Started(now_)) return;
    side.started = true;
    side.startedAtMs = now_;
    side.dueMs = now_;
  }
  if (s.State() != SessionState::kRunning || now_ < side.dueMs) return;
  if (!side.submitted) {
    s.SubmitLocal(side.input ? side.input(s.Frame()) : 0, now_);
    side.submitted = true;
  }
  if (!s.Ready()) return;
  const double held = now_ - side.dueMs;
  if (now_ - side.startedAtMs >= kSettleMs) {
    side.stats.heldMs += static_cast<uint32_t>(held);
    if (held > kFrameMs) ++side.stats.stalls;
    side.stats.longestStallMs = std::max(side.stats.longestStallMs, static_cast<uint32_t>(held));
  }
  side.played.push_back(s.Advance(now_));
  side.submitted = false;
  ++side.stats.frames;
  const uint32_t extra = s.ExtraWaitMs();
  side.stats.slowedMs += extra;
  // A late frame restarts the schedule from now: lost time is never made up.
  side.dueMs = (held >= 1 ? static_cast<double>(now_) : side.dueMs) + kFrameMs + extra;
}

}  // namespace zepa::net
