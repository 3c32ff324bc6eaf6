// Two sessions playing in lockstep on a virtual clock over the in-memory channel, each machine's
// frame loop modelled as the game paces it (a 60 Hz schedule that restarts from a late frame).
// The tests check the lockstep rules with it and bench/ measures stalls and traffic with it.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "net/lockstep_session.h"
#include "net/memory_channel.h"

namespace zepa::net {

struct ModelSideStats {
  uint64_t frames = 0;
  // Frames held longer than one frame for want of the peer's input, after the first two seconds.
  uint64_t stalls = 0;
  uint32_t longestStallMs = 0;
  uint32_t heldMs = 0;    // all the time spent held, after the first two seconds
  uint32_t slowedMs = 0;  // all the time added by the time synchronisation
};

// One machine's frame loop around its session, as the game paces it: the frame's input read, held
// until both inputs are there, then a 60 Hz schedule that restarts from a late frame. Step it every
// millisecond with the machine's clock.
class PacedPlayer {
 public:
  PacedPlayer(Transport& transport, SessionSettings settings, uint32_t bornAtMs)
      : session_(transport, std::move(settings), bornAtMs), bornAtMs_(bornAtMs) {}

  void SetInput(std::function<uint8_t(uint32_t frame)> input) { input_ = std::move(input); }
  void Step(uint32_t nowMs);
  void Freeze(bool frozen = true) { frozen_ = frozen; }

  LockstepSession& Session() { return session_; }
  const ModelSideStats& Stats() const { return stats_; }
  const std::vector<FrameInputs>& Played() const { return played_; }
  bool Playing() const { return started_; }
  uint32_t StartedAtMs() const { return startedAtMs_; }

 private:
  LockstepSession session_;
  uint32_t bornAtMs_;
  std::function<uint8_t(uint32_t)> input_;
  bool started_ = false;
  bool frozen_ = false;
  uint32_t startedAtMs_ = 0;
  double dueMs_ = 0;
  bool submitted_ = false;
  std::vector<FrameInputs> played_;
  ModelSideStats stats_;
};

class LockstepModel {
 public:
  // The host sits on end A, the joiner on end B. `joinerLateMs`: how long after the host the
  // joiner's program starts, as two people start it.
  LockstepModel(MemoryChannel& channel, SessionSettings host, SessionSettings joiner, uint32_t joinerLateMs = 0);

  // One player's input of a frame; the default is nothing held.
  void SetInputs(std::function<uint8_t(uint32_t frame)> host, std::function<uint8_t(uint32_t frame)> joiner);
  // Runs until both machines played `frames` frames, a session ended, or `limitMs` of virtual time
  // passed. Every frame's inputs are kept.
  void Run(uint64_t frames, uint32_t limitMs);
  // Stops one machine: from now on it sends nothing and reads nothing, until it is let go again.
  void Freeze(int side, bool frozen = true) { sides_[side].Freeze(frozen); }

  uint32_t Now() const { return now_; }
  LockstepSession& Session(int side) { return sides_[side].Session(); }
  const ModelSideStats& Stats(int side) const { return sides_[side].Stats(); }
  const std::vector<FrameInputs>& Played(int side) const { return sides_[side].Played(); }
  uint32_t StartedAtMs(int side) const { return sides_[side].StartedAtMs(); }

 private:
  MemoryChannel& channel_;
  uint32_t now_ = 0;
  PacedPlayer sides_[2];
};

}  // namespace zepa::net
