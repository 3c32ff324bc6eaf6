// The lockstep session as a match with rollback uses it: frames move on without the other
// machine's input, which comes later and is still found; going back to a confirmed frame keeps the
// inputs already taken; the delay changes between frames.
#include <gtest/gtest.h>

#include <array>
#include <functional>

#include "net/lockstep_session.h"
#include "net/memory_channel.h"

namespace zepa::net {
namespace {

uint8_t PredictedHostInput(uint32_t frame) { return static_cast<uint8_t>((frame / 3 * 7 + 1) % 64); }
uint8_t PredictedJoinerInput(uint32_t frame) { return static_cast<uint8_t>((frame / 5 * 11 + 3) % 64); }

// Two machines that never wait for each other's input, each frame at 60 Hz on a virtual clock.
struct PredictingPair {
  explicit PredictingPair(const LinkConditions& link)
      : channel(9),
        sessions{LockstepSession(channel.EndA(), {.role = Role::kHost, .gameVersion = "1", .askedDelay = 2}, 0),
                 LockstepSession(channel.EndB(), {.role = Role::kJoiner, .gameVersion = "1", .askedDelay = 2}, 0)} {
    channel.SetConditions(0, link);
    channel.SetConditions(1, link);
    inputs[0] = PredictedHostInput;
    inputs[1] = PredictedJoinerInput;
  }

  // Plays until each machine has played `frames` more frames, or `limitMs` passed.
  void Run(uint32_t frames, uint32_t limitMs) {
    const std::array<uint32_t, 2> goal{sessions[0].Frame() + frames, sessions[1].Frame() + frames};
    for (const uint32_t end = now + limitMs; now < end; ++now) {
      channel.SetNow(now);
      bool done = true;
      for (int i = 0; i < 2; ++i) {
        LockstepSession& s = sessions[i];
        s.Poll(now);
        if (!started[i] && s.Started(now)) {
          started[i] = true;
          due[i] = now;
        }
        if (started[i] && s.Frame() < goal[i] && now >= due[i]) {
          s.SubmitLocal(inputs[i](s.Frame() + static_cast<uint32_t>(s.Delay())), now);
          if (s.LocalReady()) {
            ahead = ahead || s.RemoteNext() <= s.Frame();
            s.AdvanceLocal(now);
            due[i] += 1000.0 / 60.0;
          }
        }
        done = done && s.Frame() >= goal[i];
      }
      if (done) return;
    }
  }

  MemoryChannel channel;
  std::array<LockstepSession, 2> sessions;
  std::array<std::function<uint8_t(uint32_t)>, 2> inputs;
  std::array<bool, 2> started{};
  std::array<double, 2> due{};
  uint32_t now = 0;
  bool ahead = false;  // a frame moved on before the other machine's input was here
};

TEST(RollbackSession, FramesMoveOnAndTheOtherInputIsFoundWhenItComes) {
  PredictingPair pair({.delayMs = 50, .jitterMs = 20, .lossPercent = 5});
  pair.Run(600, 30000);
  ASSERT_GE(pair.sessions[0].Frame(), 600u);
  ASSERT_GE(pair.sessions[1].Frame(), 600u);
  EXPECT_TRUE(pair.ahead) << "at 100 ms a delay of 2 frames must leave frames to predict";
  pair.Run(0, 500);  // what is on its way arrives
  // The ring keeps the last 256 frames.
  for (uint32_t f = 400; f < 580; ++f) {
    ASSERT_TRUE(pair.sessions[0].RemoteKnown(f)) << f;
    ASSERT_TRUE(pair.sessions[1].RemoteKnown(f)) << f;
    ASSERT_EQ(pair.sessions[0].RemoteInput(f), PredictedJoinerInput(f)) << f;
    ASSERT_EQ(pair.sessions[1].RemoteInput(f), PredictedHostInput(f)) << f;
  }
  EXPECT_EQ(pair.sessions[0].State(), SessionState::kRunning);
}

TEST(RollbackSession, GoingBackKeepsTheInputsTakenAndTheDelayChangesBetweenFrames) {
  PredictingPair pair({.delayMs = 30, .jitterMs = 5});
  pair.Run(300, 20000);
  pair.Run(0, 300);
  LockstepSession& host = pair.sessions[0];
  const uint32_t taken = host.Frame() + static_cast<uint32_t>(host.Delay());
  const uint32_t back = host.RemoteNext() - 3;
  host.RewindTo(back);
  ASSERT_EQ(host.Frame(), back);
  ASSERT_GT(taken, back + 3);
  // After going back, the host presses something else; the frames it had taken keep their input.
  pair.inputs[0] = [](uint32_t) { return uint8_t{63}; };
  host.SetDelay(6, pair.now);  // longer: the frames in between hold the last input taken
  pair.Run(40, 5000);
  pair.Run(0, 300);
  ASSERT_GE(host.Frame(), back + 40);
  const LockstepSession& joiner = pair.sessions[1];
  for (uint32_t f = back; f < taken; ++f) EXPECT_EQ(joiner.RemoteInput(f), PredictedHostInput(f)) << f;
  for (uint32_t f = taken; f < back + 6; ++f) EXPECT_EQ(joiner.RemoteInput(f), PredictedHostInput(taken - 1)) << f;
  for (uint32_t f = back + 6; f < host.Frame(); ++f) EXPECT_EQ(joiner.RemoteInput(f), 63) << f;
  EXPECT_FALSE(host.RemoteKnown(host.Frame() + 400)) << "a frame nobody has played is not known";
}

}  // namespace
}  // namespace zepa::net
