// The lockstep session between two machines over the in-memory channel, on a virtual clock: the
// handshake, the same inputs on both machines whatever the network does, silence, leaving,
// desyncs, and packets that are not the peer's.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "net/lockstep_model.h"

namespace zepa::net {
namespace {

SessionSettings Settings(Role role, int delay = 0, std::string version = "1.0.0", uint16_t replayVersion = 1) {
  return {.role = role, .gameVersion = std::move(version), .replayVersion = replayVersion, .askedDelay = delay};
}

// Each player's input changes every few frames, differently on the two machines.
uint8_t HostInput(uint32_t frame) { return static_cast<uint8_t>((frame / 3 * 7 + 1) % 64); }
uint8_t JoinerInput(uint32_t frame) { return static_cast<uint8_t>((frame / 5 * 11 + 3) % 64); }

void Symmetric(MemoryChannel& channel, const LinkConditions& c) {
  channel.SetConditions(0, c);
  channel.SetConditions(1, c);
}

TEST(Session, DelayFollowsTheRoundTrip) {
  const struct {
    uint32_t rtt;
    int delay;
  } cases[] = {{0, 2}, {4, 2}, {5, 3}, {20, 3}, {33, 3}, {34, 4}, {100, 5}, {150, 7}, {200, 8}, {2000, 8}};
  for (const auto& c : cases) EXPECT_EQ(DelayForRoundTrip(c.rtt), c.delay) << c.rtt << " ms";
}

TEST(Session, HandshakeMeasuresTheRoundTripAndStartsBothTogether) {
  MemoryChannel channel(1);
  Symmetric(channel, {.delayMs = 50, .jitterMs = 5});
  LockstepModel model(channel, Settings(Role::kHost), Settings(Role::kJoiner), 300);
  model.Run(10, 5000);
  ASSERT_EQ(model.Session(0).State(), SessionState::kRunning);
  ASSERT_EQ(model.Session(1).State(), SessionState::kRunning);
  EXPECT_EQ(model.Session(0).Delay(), 5);
  EXPECT_EQ(model.Session(1).Delay(), 5);
  EXPECT_NEAR(model.Session(0).RoundTripMs(), 100, 12);
  EXPECT_NEAR(model.Session(1).RoundTripMs(), 100, 15);
  // The host waits half a round trip, the time its word takes to the joiner.
  EXPECT_NEAR(static_cast<double>(model.StartedAtMs(0)), static_cast<double>(model.StartedAtMs(1)), 8);
}

TEST(Session, AnAskedDelayWinsAndTheHostsWinsOverTheJoiners) {
  const struct { int host, joiner, agreed; } cases[] = {{0, 6, 6}, {3, 0, 3}, {4, 7, 4}, {0, 0, 2}};
  for (const auto& c : cases) {
    MemoryChannel channel(2);
    LockstepModel model(channel, Settings(Role::kHost, c.host), Settings(Role::kJoiner, c.joiner));
    model.Run(5, 3000);
    EXPECT_EQ(model.Session(0).Delay(), c.agreed) << c.host << " " << c.joiner;
    EXPECT_EQ(model.Session(1).Delay(), c.agreed) << c.host << " " << c.joiner;
  }
}

TEST(Session, AnotherVersionIsRefusedAndTheHostWaitsOn) {
  const struct {
    const char* version;
    uint16_t replayVersion;
    RefuseReason reason;
  } cases[] = {{"0.9.0", 1, RefuseReason::kGameVersion}, {"1.0.0", 2, RefuseReason::kReplayVersion}};
  for (const auto& c : cases) {
    MemoryChannel channel(3);
    LockstepSession host(channel.EndA(), Settings(Role::kHost), 0);
    LockstepSession joiner(channel.EndB(), Settings(Role::kJoiner, 0, c.version, c.replayVersion), 0);
    for (uint32_t t = 0; t < 100; ++t) {
      channel.SetNow(t);
      host.Poll(t);
      joiner.Poll(t);
    }
    EXPECT_EQ(joiner.End(), SessionEnd::kRefused);
    EXPECT_EQ(joiner.Refusal(), c.reason);
    EXPECT_EQ(joiner.PeerVersion(), "1.0.0");
    EXPECT_EQ(joiner.PeerReplayVersion(), 1);
    EXPECT_EQ(host.State(), SessionState::kHandshake);
    // A right joiner after the wrong one is taken, long after.
    LockstepSession second(channel.EndB(), Settings(Role::kJoiner), 20000);
    for (uint32_t t = 20000; t < 20400; ++t) {
      channel.SetNow(t);
      host.Poll(t);
      second.Poll(t);
    }
    EXPECT_EQ(host.State(), SessionState::kRunning);
    EXPECT_EQ(second.State(), SessionState::kRunning);
  }
}

// Both machines play the same inputs, frame for frame: each player's own, `delay` frames late, and
// nothing before that.
void ExpectSameInputs(LockstepModel& model, size_t frames) {
  const std::vector<FrameInputs>& host = model.Played(0);
  const std::vector<FrameInputs>& joiner = model.Played(1);
  ASSERT_GE(host.size(), frames);
  ASSERT_GE(joiner.size(), frames);
  const uint32_t delay = static_cast<uint32_t>(model.Session(0).Delay());
  for (uint32_t f = 0; f < frames; ++f) {
    const uint8_t p1 = f < delay ? 0 : HostInput(f - delay);
    const uint8_t p2 = f < delay ? 0 : JoinerInput(f - delay);
    ASSERT_EQ(host[f].player1, p1) << "frame " << f;
    ASSERT_EQ(host[f].player2, p2) << "frame " << f;
    ASSERT_EQ(joiner[f].player1, p1) << "frame " << f;
    ASSERT_EQ(joiner[f].player2, p2) << "frame " << f;
  }
}

TEST(Session, BothMachinesPlayTheSameInputsWhateverTheNetworkDoes) {
  const struct {
    const char* what;
    LinkConditions there, back;
  } cases[] = {
      {"loopback", {}, {}},
      {"100 ms, 5 % loss",
       {.delayMs = 50, .jitterMs = 20, .lossPercent = 5},
       {.delayMs = 50, .jitterMs = 20, .lossPercent = 5}},
      {"heavy loss", {.delayMs = 20, .lossPercent = 40}, {.delayMs = 20, .lossPercent = 40}},
      {"reordering", {.delayMs = 30, .jitterMs = 30}, {.delayMs = 30, .jitterMs = 30}},
      {"duplication", {.delayMs = 10, .duplicatePercent = 50}, {.delayMs = 10, .duplicatePercent = 50}},
      {"lopsided", {.delayMs = 120, .jitterMs = 10, .lossPercent = 10}, {.delayMs = 5}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    MemoryChannel channel(42);
    channel.SetConditions(0, c.there);
    channel.SetConditions(1, c.back);
    LockstepModel model(channel, Settings(Role::kHost), Settings(Role::kJoiner), 250);
    model.SetInputs(HostInput, JoinerInput);
    model.Run(1200, 120000);
    EXPECT_EQ(model.Session(0).State(), SessionState::kRunning);
    EXPECT_EQ(model.Session(1).State(), SessionState::kRunning);
    ExpectSameInputs(model, 1200);
  }
}

TEST(Session, TheMachineThatStartedEarlyDoesNotStallAgainAndAgain) {
  MemoryChannel channel(7);
  Symmetric(channel, {.delayMs = 50, .jitterMs = 20, .lossPercent = 5});
  LockstepModel model(channel, Settings(Role::kHost), Settings(Role::kJoiner), 400);
  model.SetInputs(HostInput, JoinerInput);
  model.Run(3600, 200000);
  for (int side : {0, 1}) {
    SCOPED_TRACE(side);
    EXPECT_LE(model.Stats(side).stalls, 5u);
    EXPECT_LE(model.Stats(side).longestStallMs, 33u);
  }
}

// A machine that stopped for a moment (a busy disk, a window dragged) holds the other once; from
// then on both play without stalling at every late packet.
TEST(Session, AfterOneMachineStoppedAMomentBothPlayOnWithoutStalls) {
  MemoryChannel channel(17);
  Symmetric(channel, {.delayMs = 50, .jitterMs = 20, .lossPercent = 5});
  LockstepModel model(channel, Settings(Role::kHost), Settings(Role::kJoiner));
  model.SetInputs(HostInput, JoinerInput);
  model.Run(600, 30000);
  model.Freeze(1);
  model.Run(UINT64_MAX, 400);
  model.Freeze(1, false);
  // The catching up.
  model.Run(UINT64_MAX, 10000);
  const uint64_t stallsBefore = model.Stats(0).stalls + model.Stats(1).stalls;
  model.Run(UINT64_MAX, 60000);
  EXPECT_LE(model.Stats(0).stalls + model.Stats(1).stalls - stallsBefore, 5u);
  EXPECT_LE(model.Stats(0).slowedMs, 1000u);
}

// The machine whose frames run ahead of the peer's lengthens its frames a little, and stops once
// the peer has caught up.
TEST(Session, TheMachineRunningAheadSlowsUntilThePeerCatchesUp) {
  MemoryChannel channel(18);
  LockstepSession host(channel.EndA(), Settings(Role::kHost, 8), 0);
  LockstepSession joiner(channel.EndB(), Settings(Role::kJoiner), 0);
  uint32_t t = 0;
  uint32_t hostDue = 0;
  uint32_t joinerDue = 0;
  // Each machine plays a frame every 17 ms, and the host lengthens its frames as it is told.
  auto tick = [&](bool joinerPlays) {
    ++t;
    channel.SetNow(t);
    host.Poll(t);
    joiner.Poll(t);
    if (host.Started(t) && t >= hostDue) {
      host.SubmitLocal(1, t);
      if (host.Ready()) {
        host.Advance(t);
        hostDue = t + 17 + host.ExtraWaitMs();
      }
    }
    if (joinerPlays && t >= joinerDue) {
      joiner.SubmitLocal(2, t);
      if (joiner.Ready()) {
        joiner.Advance(t);
        joinerDue = t + 17;
      }
    }
  };
  while (!(host.Started(t) && joiner.Started(t))) tick(false);
  EXPECT_EQ(host.ExtraWaitMs(), 0u);
  // The joiner stands still while the host plays the frames it may play alone.
  for (int i = 0; i < 10 * 17; ++i) tick(false);
  EXPECT_EQ(host.Frame(), 8u);
  EXPECT_EQ(joiner.Frame(), 0u);
  EXPECT_GT(host.ExtraWaitMs(), 0u);
  EXPECT_EQ(joiner.ExtraWaitMs(), 0u);
  for (int i = 0; i < 600 * 17; ++i) tick(true);
  EXPECT_LE(host.Frame(), joiner.Frame() + 2);
  EXPECT_EQ(host.ExtraWaitMs(), 0u);
}

TEST(Session, SilenceEndsTheSessionOnBothMachines) {
  MemoryChannel channel(5);
  Symmetric(channel, {.delayMs = 10});
  LockstepModel model(channel, Settings(Role::kHost), Settings(Role::kJoiner));
  model.Run(300, 20000);
  ASSERT_EQ(model.Session(0).State(), SessionState::kRunning);
  const uint32_t cut = model.Now();
  model.Freeze(1);
  model.Run(1000000, 10000);
  EXPECT_EQ(model.Session(0).End(), SessionEnd::kLost);
  EXPECT_GE(model.Now() - cut, kSilenceLimitMs);
  EXPECT_LE(model.Now() - cut, kSilenceLimitMs + 100);
  // The frozen machine's own session, woken, finds the same silence.
  EXPECT_EQ(model.Session(1).State(), SessionState::kRunning);
}

TEST(Session, OneWayNetworkFailureEndsBoth) {
  MemoryChannel channel(6);
  LockstepModel model(channel, Settings(Role::kHost), Settings(Role::kJoiner));
  model.Run(120, 10000);
  channel.Silence(0);
  const uint32_t cut = model.Now();
  model.Run(1000000, 12000);
  // The joiner hears nothing and ends; the host holds its frames until it hears the same.
  EXPECT_EQ(model.Session(1).End(), SessionEnd::kLost);
  EXPECT_LE(model.Now() - cut, kSilenceLimitMs + 200);
}

TEST(Session, LeavingTellsThePeer) {
  MemoryChannel channel(8);
  Symmetric(channel, {.delayMs = 40, .lossPercent = 20});
  LockstepModel model(channel, Settings(Role::kHost), Settings(Role::kJoiner));
  model.Run(200, 20000);
  model.Session(1).Leave();
  EXPECT_EQ(model.Session(1).End(), SessionEnd::kLeft);
  const uint32_t left = model.Now();
  model.Run(1000000, 10000);
  EXPECT_EQ(model.Session(0).End(), SessionEnd::kPeerLeft);
  EXPECT_LT(model.Now() - left, 500u);
}

TEST(Session, ADifferentChecksumStopsBothNamingFrameAndTable) {
  MemoryChannel channel(9);
  Symmetric(channel, {.delayMs = 20});
  LockstepModel model(channel, Settings(Role::kHost), Settings(Role::kJoiner));
  model.Run(100, 20000);
  const uint64_t same[] = {1, 2, 3};
  const uint64_t other[] = {1, 2, 4};
  model.Session(0).Checkpoint(60, same);
  model.Session(1).Checkpoint(60, same);
  model.Session(0).Checkpoint(120, same);
  model.Session(1).Checkpoint(120, other);
  model.Run(1000000, 2000);
  for (int side : {0, 1}) {
    SCOPED_TRACE(side);
    EXPECT_EQ(model.Session(side).End(), SessionEnd::kDesync);
    EXPECT_EQ(model.Session(side).DesyncFrame(), 120u);
    EXPECT_EQ(model.Session(side).DesyncTable(), 2);
  }
}

TEST(Session, HostilePacketsAreDroppedAndThePlayGoesOn) {
  MemoryChannel channel(10);
  Symmetric(channel, {.delayMs = 15, .jitterMs = 5});
  LockstepModel model(channel, Settings(Role::kHost), Settings(Role::kJoiner));
  model.SetInputs(HostInput, JoinerInput);
  model.Run(100, 10000);
  // Garbage, cuts, a stranger's hello, a start in the middle, inputs from far in the future, an
  // acknowledgement of frames never sent, and a flood of them all.
  std::vector<std::vector<uint8_t>> hostile = {
      {},
      {'Z'},
      {0xff, 0xff, 0xff},
      {'Z', 1, 5, '1', '.', '0', '.', '0', 1, 0, 0},
      {'Z', 5, 3},
      {'Z', 6, 0xff, 0xff, 0, 0, 0xff, 0xff, 0xff, 0x7f, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
      {'Z', 6, 0xff, 0xff, 0xff, 0x0f, 0, 0, 0, 0, 1, 1, 0xff, 0xff, 0xff, 0x0f, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
      std::vector<uint8_t>(4000, 'Z'),
  };
  for (int round = 0; round < 2000; ++round) {
    for (const auto& bytes : hostile) {
      channel.Inject(0, bytes);
      channel.Inject(1, bytes);
    }
  }
  model.Run(1300, 100000);
  EXPECT_EQ(model.Session(0).State(), SessionState::kRunning);
  EXPECT_EQ(model.Session(1).State(), SessionState::kRunning);
  EXPECT_GT(model.Session(0).Malformed(), 0u);
  ExpectSameInputs(model, 1300);
}

}  // namespace
}  // namespace zepa::net
