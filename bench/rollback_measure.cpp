// Online play measured on modelled networks, in lockstep and with rollback side by side on the
// very same networks and inputs, in one table. Both run the real lockstep session over the
// in-memory channel on a virtual clock: lockstep as the session's own model plays it (a frame held
// until both inputs are there, the delay chosen from the round trip), rollback with the match
// frames on RollbackMatch over real BATTLE matches back to back, with an input delay of 2: a frame
// moves on with this machine's input, the other player predicted, and is held only more than 8
// frames ahead of the confirmed ones or when a prediction would end the match. Each machine paces
// its frames at 60 Hz and a late frame restarts the schedule; the joiner starts 300 ms after the
// host. The players press what a busy player presses: a new choice of directions and buttons every
// 6 frames on average, firing two times in three.
//
//   zepa_rollback_measure [SECONDS]   default 60 of play per network, after 2 s of settling
//
// Exits 1 when rollback misses a target at 100 ms, +-20 ms, 5 %: at most 2 frames from a key press
// to the screen, fewer than 15 stalls longer than a frame a minute and none over 33 ms, under 5.9
// KiB/s each way, the worst frame under 4 ms; or when the two machines of a run went out of step.
#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <utility>
#include <vector>

#include "bench_world.h"
#include "net/lockstep_model.h"
#include "rollback/online_match.h"

namespace zepa::bench {
namespace {

using namespace zepa::net;

constexpr uint32_t kSettleMs = 2000;
constexpr uint32_t kJitterMs = 20;
constexpr int kRollbackDelay = 2;
// IPv4 and UDP, and ENet's own headers, on every datagram, as the lockstep measurement counts them.
constexpr uint32_t kHeaderBytes = 28 + 16;

PlayerRow RowOf(uint8_t bits) {
  PlayerRow row;
  row.values[AxisX] = static_cast<int16_t>(((bits & kInputRight) != 0 ? 1 : 0) - ((bits & kInputLeft) != 0 ? 1 : 0));
  row.values[AxisY] = static_cast<int16_t>(((bits & kInputDown) != 0 ? 1 : 0) - ((bits & kInputUp) != 0 ? 1 : 0));
  row.values[Button1] = (bits & kInputButton1) != 0 ? 0x80 : 0;
  row.values[Button2] = (bits & kInputButton2) != 0 ? 0x80 : 0;
  return row;
}

std::vector<uint8_t> BusyPlayer(uint32_t seed, size_t frames) {
  std::mt19937 random(seed);
  std::vector<uint8_t> bits(frames);
  uint8_t held = 0;
  for (uint8_t& b : bits) {
    if (random() % 6 == 0) {
      // A direction or none, and fire most of the time, as a duel is played.
      const uint8_t axis = static_cast<uint8_t>(random() % 9);
      held = static_cast<uint8_t>((axis & 0xF) | (random() % 3 != 0 ? kInputButton2 : 0) |
                                  (random() % 4 == 0 ? kInputButton1 : 0));
    }
    b = held;
  }
  return bits;
}

struct Network {
  uint32_t roundTripMs;
  uint32_t lossPercent;
};

struct Figures {
  int delay = 0;
  uint64_t frames = 0;  // after settling, the host's
  double stallsPerMinute = 0;
  uint32_t longestStallMs = 0;
  double kibThere = 0;
  double kibBack = 0;
  uint64_t rollbacks = 0;
  std::array<uint64_t, kMaxRollbackFrames + 1> lengths{};
  double worstFrameMs = 0;
  uint64_t matches = 0;
  bool inStep = true;
};

void PutRow(MatchControls& controls, int player, const PlayerRow& row) {
  std::copy_n(row.values, kControls, controls.InputState[controls.PlayerDevice[player]]);
}

// One machine playing matches with rollback over its session.
class RollbackPlayer {
 public:
  RollbackPlayer(Transport& transport, SessionSettings settings, uint32_t bornAtMs, const std::vector<uint8_t>& own)
      : session_(transport, std::move(settings), bornAtMs), bornAtMs_(bornAtMs), own_(own) {}

  void Step(uint32_t now, bool measuring) {
    if (static_cast<int32_t>(now - bornAtMs_) < 0) return;
    LockstepSession& s = session_;
    s.Poll(now);
    if (!started_) {
      if (!s.Started(now)) return;
      started_ = true;
      dueMs_ = now;
      StartMatch();
    }
    if (s.State() != SessionState::kRunning || now < dueMs_) return;
    // This machine's input is taken once a frame of the session, for the frame `delay` later.
    if (submittedAt_ != s.Frame()) {
      s.SubmitLocal(own_[s.Frame() + static_cast<uint32_t>(s.Delay())], now);
      submittedAt_ = s.Frame();
    }
    if (!online_->CanPlay()) return;
    const double held = now - dueMs_;
    if (measuring) {
      if (held > 1000.0 / 60.0) ++stalls_;
      longestStallMs_ = std::max(longestStallMs_, static_cast<uint32_t>(held));
    }
    PutRow(match_.controls, Player(), RowOf(own_[online_->SessionFrame()]));
    CueList cues;
    const RollbackStats before = online_->Engine().Stats();
    const auto start = std::chrono::steady_clock::now();
    graphics_.program.graphics.BlitBackground();
    graphics_.program.graphics.BlitBackgroundFast();
    const MatchOutcome outcome = online_->Play(match_, graphics_.program.graphics, cues, now);
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    if (measuring) {
      ++frames_;
      worstFrameMs_ = std::max(worstFrameMs_, ms);
      const RollbackStats& after = online_->Engine().Stats();
      rollbacks_ += after.rollbacks - before.rollbacks;
      for (size_t n = 0; n < lengths_.size(); ++n) lengths_[n] += after.lengths[n] - before.lengths[n];
    }
    if (outcome != MatchOutcome::kRunning) {
      // Ended on a confirmed frame: the next match starts on the frame after it on both machines.
      const uint32_t next = s.Frame();
      StateHash hash;
      Feed(hash, match_.state);
      Feed(hash, match_.frame);
      ended_.push_back({next - 1, hash.Value()});
      StartMatch();
    }
    const uint32_t extra = s.ExtraWaitMs();
    dueMs_ = (held > 1 ? static_cast<double>(now) : dueMs_) + 1000.0 / 60.0 + extra;
  }

  LockstepSession& Session() { return session_; }
  uint64_t Frames() const { return frames_; }
  uint64_t Stalls() const { return stalls_; }
  uint32_t LongestStallMs() const { return longestStallMs_; }
  uint64_t Rollbacks() const { return rollbacks_; }
  const std::array<uint64_t, kMaxRollbackFrames + 1>& Lengths() const { return lengths_; }
  double WorstFrameMs() const { return worstFrameMs_; }
  // The frame each match ended on, and a checksum of its tables there.
  const std::vector<std::pair<uint32_t, uint64_t>>& Ended() const { return ended_; }

 private:
  int Player() const { return session_.Host() ? 1 : 2; }

  void StartMatch() {
    // Both machines set the next match up alike: from where the last one ended, confirmed.
    match_.controls = {};
    match_.controls.PlayerDevice[1] = KeySet1;
    match_.controls.PlayerDevice[2] = KeySet2;
    SetUpMatch(match_);
    online_ = std::make_unique<OnlineMatch>(session_, 3 - Player(), RowOf);
    online_->Begin(match_);
  }

  LockstepSession session_;
  uint32_t bornAtMs_;
  const std::vector<uint8_t>& own_;
  BenchGame graphics_;
  MatchSession match_;
  std::unique_ptr<OnlineMatch> online_;
  bool started_ = false;
  uint32_t submittedAt_ = UINT32_MAX;  // the session's frame whose input was last taken
  double dueMs_ = 0;
  uint64_t frames_ = 0;
  uint64_t stalls_ = 0;
  uint32_t longestStallMs_ = 0;
  uint64_t rollbacks_ = 0;
  std::array<uint64_t, kMaxRollbackFrames + 1> lengths_{};
  double worstFrameMs_ = 0;
  std::vector<std::pair<uint32_t, uint64_t>> ended_;
};

LinkConditions Link(const Network& n) {
  return {.delayMs = n.roundTripMs / 2, .jitterMs = kJitterMs, .lossPercent = n.lossPercent};
}

Figures Lockstep(const Network& n, uint32_t seconds, const std::vector<uint8_t>& host,
                 const std::vector<uint8_t>& joiner) {
  MemoryChannel channel(7);
  channel.SetConditions(0, Link(n));
  channel.SetConditions(1, Link(n));
  LockstepModel model(channel, {.role = Role::kHost, .gameVersion = "m", .replayVersion = 1},
                      {.role = Role::kJoiner, .gameVersion = "m", .replayVersion = 1}, 300);
  model.SetInputs([&host](uint32_t f) { return host[f]; }, [&joiner](uint32_t f) { return joiner[f]; });
  model.Run(1, 20000);
  model.Run(UINT64_MAX, kSettleMs);
  const uint64_t framesBefore = model.Stats(0).frames;
  const uint64_t bytesBefore[2] = {channel.SentBytes(0) + channel.SentPackets(0) * kHeaderBytes,
                                   channel.SentBytes(1) + channel.SentPackets(1) * kHeaderBytes};
  const uint32_t startMs = model.Now();
  model.Run(UINT64_MAX, seconds * 1000);
  const double span = (model.Now() - startMs) / 1000.0;
  Figures f;
  f.delay = model.Session(0).Delay();
  f.frames = model.Stats(0).frames - framesBefore;
  for (int side : {0, 1}) {
    f.stallsPerMinute = std::max(f.stallsPerMinute, static_cast<double>(model.Stats(side).stalls) * 60.0 / span);
    f.longestStallMs = std::max(f.longestStallMs, model.Stats(side).longestStallMs);
  }
  f.kibThere = static_cast<double>(channel.SentBytes(0) + channel.SentPackets(0) * kHeaderBytes - bytesBefore[0]) /
               1024.0 / span;
  f.kibBack = static_cast<double>(channel.SentBytes(1) + channel.SentPackets(1) * kHeaderBytes - bytesBefore[1]) /
              1024.0 / span;
  return f;
}

Figures Rollback(const Network& n, uint32_t seconds, const std::vector<uint8_t>& host,
                 const std::vector<uint8_t>& joiner) {
  MemoryChannel channel(7);
  channel.SetConditions(0, Link(n));
  channel.SetConditions(1, Link(n));
  std::array<std::unique_ptr<RollbackPlayer>, 2> sides{
      std::make_unique<RollbackPlayer>(
          channel.EndA(),
          SessionSettings{.role = Role::kHost, .gameVersion = "m", .replayVersion = 1, .askedDelay = kRollbackDelay}, 0,
          host),
      std::make_unique<RollbackPlayer>(
          channel.EndB(),
          SessionSettings{.role = Role::kJoiner, .gameVersion = "m", .replayVersion = 1, .askedDelay = kRollbackDelay},
          300, joiner)};
  uint32_t now = 0;
  uint32_t settledAt = 0;
  uint64_t bytesBefore[2] = {};
  bool settled = false;
  for (; now < 20000 + kSettleMs + seconds * 1000; ++now) {
    channel.SetNow(now);
    for (auto& side : sides) side->Step(now, settled);
    const bool playing = sides[0]->Session().State() == SessionState::kRunning &&
                         sides[1]->Session().State() == SessionState::kRunning && sides[0]->Session().Frame() > 0 &&
                         sides[1]->Session().Frame() > 0;
    if (!settled && playing && settledAt == 0) settledAt = now + kSettleMs;
    if (!settled && settledAt != 0 && now >= settledAt) {
      settled = true;
      for (int d = 0; d < 2; ++d) bytesBefore[d] = channel.SentBytes(d) + channel.SentPackets(d) * kHeaderBytes;
    }
    if (settled && now >= settledAt + seconds * 1000) break;
  }
  const double span = (now - settledAt) / 1000.0;
  Figures f;
  f.delay = sides[0]->Session().Delay();
  f.frames = sides[0]->Frames();
  for (const auto& side : sides) {
    f.stallsPerMinute = std::max(f.stallsPerMinute, static_cast<double>(side->Stalls()) * 60.0 / span);
    f.longestStallMs = std::max(f.longestStallMs, side->LongestStallMs());
    f.worstFrameMs = std::max(f.worstFrameMs, side->WorstFrameMs());
    f.inStep = f.inStep && side->Session().State() == SessionState::kRunning;
  }
  f.rollbacks = sides[0]->Rollbacks();
  f.lengths = sides[0]->Lengths();
  f.kibThere = static_cast<double>(channel.SentBytes(0) + channel.SentPackets(0) * kHeaderBytes - bytesBefore[0]) /
               1024.0 / span;
  f.kibBack = static_cast<double>(channel.SentBytes(1) + channel.SentPackets(1) * kHeaderBytes - bytesBefore[1]) /
              1024.0 / span;
  // Both machines ended the same matches on the same frames, with the same tables.
  const auto& a = sides[0]->Ended();
  const auto& b = sides[1]->Ended();
  f.matches = std::min(a.size(), b.size());
  f.inStep = f.inStep && std::equal(a.begin(), a.begin() + static_cast<ptrdiff_t>(f.matches), b.begin());
  return f;
}

uint32_t Percentile99(const Figures& f) {
  uint64_t total = 0;
  for (const uint64_t n : f.lengths) total += n;
  if (total == 0) return 0;
  uint64_t seen = 0;
  for (size_t n = 0; n < f.lengths.size(); ++n) {
    seen += f.lengths[n];
    if (seen * 100 >= total * 99) return static_cast<uint32_t>(n);
  }
  return kMaxRollbackFrames;
}

}  // namespace
}  // namespace zepa::bench

int main(int argc, char** argv) {
  using namespace zepa::bench;
  const uint32_t seconds = argc > 1 ? static_cast<uint32_t>(std::strtoul(argv[1], nullptr, 10)) : 60;
  if (seconds == 0) {
    std::fprintf(stderr, "usage: zepa_rollback_measure [SECONDS]\n");
    return 2;
  }
  const size_t frames = static_cast<size_t>((seconds + 30) * 60 + 64);
  const std::vector<uint8_t> host = BusyPlayer(11, frames);
  const std::vector<uint8_t> joiner = BusyPlayer(29, frames);
  std::printf(
      "%u s of play per network after %u s of settling, +-%u ms jitter each way, modelled; traffic with %u "
      "bytes of headers a datagram\n\n",
      seconds, kSettleMs / 1000, kJitterMs, kHeaderBytes);
  std::printf(
      "| round trip | loss | mode | delay | key to screen (frames) | rollbacks / 100 frames | 99th pct "
      "rollback | stalls > 1 frame / min | longest stall (ms) | KiB/s there / back | worst frame (ms) |\n");
  std::printf("|---|---|---|---|---|---|---|---|---|---|---|\n");
  bool met = true;
  uint64_t matches = 0;
  for (const uint32_t rtt : {20u, 100u, 150u}) {
    for (const uint32_t loss : {1u, 5u, 10u}) {
      const Network n{rtt, loss};
      const Figures l = Lockstep(n, seconds, host, joiner);
      std::printf("| %u ms | %u %% | lockstep | %d | %d | - | - | %.1f | %u | %.2f / %.2f | - |\n", rtt, loss, l.delay,
                  l.delay, l.stallsPerMinute, l.longestStallMs, l.kibThere, l.kibBack);
      const Figures r = Rollback(n, seconds, host, joiner);
      const double per100 = r.frames > 0 ? 100.0 * static_cast<double>(r.rollbacks) / static_cast<double>(r.frames) : 0;
      std::printf("| %u ms | %u %% | rollback | %d | %d | %.1f | %u | %.1f | %u | %.2f / %.2f | %.2f |%s\n", rtt, loss,
                  r.delay, r.delay, per100, Percentile99(r), r.stallsPerMinute, r.longestStallMs, r.kibThere, r.kibBack,
                  r.worstFrameMs, r.inStep ? "" : " OUT OF STEP");
      matches += r.matches;
      met = met && r.inStep;
      if (rtt == 100 && loss == 5) {
        met = met && r.delay <= 2 && r.stallsPerMinute < 15 && r.longestStallMs <= 33 && r.kibThere < 5.9 &&
              r.kibBack < 5.9 && r.worstFrameMs < 4;
      }
    }
  }
  std::printf("\n%llu matches ended with rollback, on the same frames with the same tables on both machines\n",
              static_cast<unsigned long long>(matches));
  std::printf("%s\n", met ? "targets met at 100 ms, 5 %" : "TARGET MISSED at 100 ms, 5 %, or out of step");
  return met ? 0 : 1;
}
