// Online play measured on a model of two machines and the network between them, in lockstep and
// with rollback side by side on the very same networks and inputs, printed as one table. Each
// machine paces its frames at 60 Hz (a late frame restarts the schedule), sends one packet a frame
// carrying every input of its own the other has not acknowledged, and sees the other's packets
// after half the round trip, +-20 ms of jitter, or never (loss). Both start together, as the time
// synchronisation of online play keeps them. In lockstep a frame waits for the other player's
// input, with the input delay chosen from the round trip; with rollback the match frames run on
// RollbackMatch over real BATTLE matches, back to back, with an input delay of 2. The players press
// what a busy player presses: a new choice of directions and buttons every 6 frames on average.
//
//   zepa_rollback_measure [SECONDS]   default 60 of play per network
//
// Exits 1 when rollback misses a target at 100 ms, +-20 ms, 5 %: at most 2 frames from a key press
// to the screen, fewer than 15 stalls longer than a frame a minute and none over 33 ms, under 5.9
// KiB/s each way, the worst frame under 4 ms.
#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench_world.h"
#include "rollback/rollback_match.h"

namespace zepa::bench {
namespace {

constexpr double kFrameMs = 1000.0 / 60.0;
constexpr uint32_t kWarmUpMs = 2000;
constexpr uint32_t kJitterMs = 20;
constexpr uint32_t kRollbackDelay = 2;
// The bytes of one inputs packet besides its inputs: the game's own fields, then ENet's protocol
// header with its sent time and its unreliable send command, then UDP and IPv4.
constexpr uint32_t kPacketBytes = 25 + 12 + 28;

constexpr uint8_t kRight = 2, kDown = 4, kLeft = 8, kFire1 = 16, kFire2 = 32;

PlayerRow RowOf(uint8_t bits) {
  PlayerRow row;
  row.values[AxisX] = static_cast<int16_t>(((bits & kRight) != 0 ? 1 : 0) - ((bits & kLeft) != 0 ? 1 : 0));
  row.values[AxisY] = static_cast<int16_t>(((bits & kDown) != 0 ? 1 : 0) - ((bits & 1) != 0 ? 1 : 0));
  row.values[Button1] = (bits & kFire1) != 0 ? 0x80 : 0;
  row.values[Button2] = (bits & kFire2) != 0 ? 0x80 : 0;
  return row;
}

std::vector<uint8_t> BusyPlayer(uint32_t seed, size_t frames) {
  std::mt19937 random(seed);
  std::vector<uint8_t> bits(frames);
  uint8_t held = 0;
  for (uint8_t& b : bits) {
    if (random() % 6 == 0) held = static_cast<uint8_t>(random() & 63);
    b = held;
  }
  return bits;
}

int LockstepDelay(uint32_t roundTripMs) {
  const int delay = static_cast<int>(std::ceil(roundTripMs / 2.0 / kFrameMs)) + 2;
  return std::clamp(delay, 2, 8);
}

struct Network {
  uint32_t roundTripMs;
  double loss;
};

struct Packet {
  uint32_t arrivesMs;
  uint32_t ack;    // the first of the receiver's frames the sender lacks
  uint32_t first;  // the sender's inputs carried: first..last
  uint32_t last;
};

struct Figures {
  int delay = 0;
  uint64_t frames = 0;
  uint64_t stalls = 0;  // frames held longer than one frame, after the warm-up
  uint32_t longestStallMs = 0;
  uint64_t bytes = 0;  // sent by one machine
  uint64_t rollbacks = 0;
  std::array<uint64_t, kMaxRollbackFrames + 1> lengths{};
  double worstFrameMs = 0;
};

// One machine of the pair.
struct Machine {
  int player = 1;               // 1: the host
  std::vector<uint8_t> remote;  // the other player's inputs by frame; 255 until they come
  uint32_t remoteNext = 0;      // the first frame whose remote input is missing
  uint32_t peerAck = 0;         // the first of our frames the other lacks
  uint32_t frame = 0;           // the next frame to play
  double dueMs = 0;
  uint32_t heldSinceMs = 0;
  bool held = false;
  // Rollback: the match in play, and the frame it began on.
  std::unique_ptr<RollbackMatch> engine;
  MatchSession session;
  uint32_t matchStart = 0;
  uint32_t fedUpTo = 0;
};

class Model {
 public:
  Model(Network network, bool rollback, uint32_t seconds, uint32_t seed)
      : network_(network), rollback_(rollback), endMs_(seconds * 1000 + kWarmUpMs), random_(seed) {
    const size_t frames = static_cast<size_t>(endMs_ / kFrameMs) + 64;
    inputs_[1] = BusyPlayer(seed * 2 + 1, frames);
    inputs_[2] = BusyPlayer(seed * 2 + 2, frames);
    delay_ = rollback ? static_cast<int>(kRollbackDelay) : LockstepDelay(network.roundTripMs);
    for (int m = 0; m < 2; ++m) {
      machines_[m].player = m + 1;
      machines_[m].remote.assign(frames, 255);
      // The first frames' inputs are nothing held, known to both from the start.
      for (int f = 0; f < delay_; ++f) {
        inputs_[m + 1][static_cast<size_t>(f)] = 0;
        machines_[m].remote[static_cast<size_t>(f)] = 0;
      }
      machines_[m].remoteNext = static_cast<uint32_t>(delay_);
      machines_[m].peerAck = static_cast<uint32_t>(delay_);
      if (rollback) {
        games_[m] = std::make_unique<BenchGame>();
        StartMatch(machines_[m], MatchSession{});
      }
    }
  }

  Figures Run() {
    for (uint32_t now = 0; now < endMs_; ++now) {
      for (int m = 0; m < 2; ++m) {
        Deliver(m, now);
        Step(m, now);
      }
    }
    figures_.delay = delay_;
    return figures_;
  }

 private:
  uint8_t Local(const Machine& m, uint32_t frame) const { return inputs_[m.player][frame]; }

  void StartMatch(Machine& m, const MatchSession& last) {
    m.session = last;
    m.session.controls = {};
    m.session.controls.PlayerDevice[1] = KeySet1;
    m.session.controls.PlayerDevice[2] = KeySet2;
    // The players hold what they held on the frame before, played in lockstep.
    if (m.frame > 0) {
      PutRow(m.session.controls, 1, RowOf(inputs_[1][m.frame - 1]));
      PutRow(m.session.controls, 2, RowOf(inputs_[2][m.frame - 1]));
    }
    SetUpMatch(m.session);
    m.engine = std::make_unique<RollbackMatch>(3 - m.player);
    m.engine->Begin(m.session);
    m.matchStart = m.frame;
    m.fedUpTo = m.frame;
  }

  static void PutRow(MatchControls& controls, int player, const PlayerRow& row) {
    std::copy_n(row.values, kControls, controls.InputState[controls.PlayerDevice[player]]);
  }

  void Deliver(int side, uint32_t now) {
    Machine& m = machines_[side];
    std::deque<Packet>& queue = toward_[side];
    for (auto it = queue.begin(); it != queue.end();) {
      if (it->arrivesMs > now) {
        ++it;
        continue;
      }
      const Machine& sender = machines_[1 - side];
      for (uint32_t f = it->first; f <= it->last; ++f) m.remote[f] = Local(sender, f);
      while (m.remote[m.remoteNext] != 255) ++m.remoteNext;
      m.peerAck = std::max(m.peerAck, it->ack);
      it = queue.erase(it);
    }
  }

  void Send(int side, uint32_t now, uint32_t lastKnown) {
    Machine& m = machines_[side];
    const uint32_t first = m.peerAck;
    figures_.bytes += side == 0 ? kPacketBytes + (lastKnown + 1 - first) : 0;
    if (std::uniform_real_distribution<double>(0, 1)(random_) < network_.loss) return;
    const int32_t jitter = static_cast<int32_t>(random_() % (2 * kJitterMs + 1)) - static_cast<int32_t>(kJitterMs);
    const int32_t transit = std::max<int32_t>(1, static_cast<int32_t>(network_.roundTripMs / 2) + jitter);
    toward_[1 - side].push_back({now + static_cast<uint32_t>(transit), m.remoteNext, first, lastKnown});
  }

  bool CanPlay(Machine& m) {
    if (!rollback_) return m.remote[m.frame] != 255;
    // What came for this match goes to its engine.
    for (uint32_t f = std::max(m.fedUpTo, m.matchStart); f < m.remoteNext; ++f) {
      m.engine->Arrived(f - m.matchStart, RowOf(m.remote[f]));
    }
    m.fedUpTo = std::max(m.fedUpTo, m.remoteNext);
    return m.engine->CanPlay();
  }

  void Step(int side, uint32_t now) {
    Machine& m = machines_[side];
    if (now < m.dueMs) return;
    if (!CanPlay(m)) {
      if (!m.held) m.heldSinceMs = now;
      m.held = true;
      return;
    }
    const uint32_t heldMs = m.held ? now - m.heldSinceMs : 0;
    m.held = false;
    if (side == 0 && now >= kWarmUpMs && heldMs > kFrameMs) {
      ++figures_.stalls;
      figures_.longestStallMs = std::max(figures_.longestStallMs, heldMs);
    }
    if (rollback_) PlayMatchFrame(side, m);
    const uint32_t played = m.frame;
    if (!rollback_) m.frame = played + 1;
    if (side == 0 && now >= kWarmUpMs) ++figures_.frames;
    Send(side, now, played + static_cast<uint32_t>(delay_));
    // A 60 Hz schedule that restarts from a late frame.
    m.dueMs = now > m.dueMs + 1 ? now + kFrameMs : m.dueMs + kFrameMs;
  }

  void PlayMatchFrame(int side, Machine& m) {
    RollbackMatch& engine = *m.engine;
    const uint32_t global = m.matchStart + engine.Frame();
    PutRow(m.session.controls, m.player, RowOf(Local(m, global)));
    CueList cues;
    Graphics& graphics = games_[side]->program.graphics;
    const uint64_t rollbacksBefore = engine.Stats().rollbacks;
    const auto start = std::chrono::steady_clock::now();
    graphics.BlitBackground();
    graphics.BlitBackgroundFast();
    const MatchOutcome outcome = engine.Play(m.session, graphics, cues);
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    if (side == 0) {
      figures_.worstFrameMs = std::max(figures_.worstFrameMs, ms);
      if (engine.Stats().rollbacks != rollbacksBefore) {
        ++figures_.rollbacks;
        // The length of this rollback: the histogram's one new entry.
        for (size_t n = 0; n < lengths_.size(); ++n) {
          if (engine.Stats().lengths[n] != lengths_[n]) ++figures_.lengths[n];
        }
      }
      lengths_ = engine.Stats().lengths;
    }
    if (outcome != MatchOutcome::kRunning) {
      m.frame = m.matchStart + engine.Frame() + 1;
      if (side == 0) lengths_ = {};
      StartMatch(m, m.session);
    } else {
      m.frame = m.matchStart + engine.Frame();
    }
  }

  Network network_;
  bool rollback_;
  uint32_t endMs_;
  std::mt19937 random_;
  int delay_ = 0;
  std::array<std::vector<uint8_t>, 3> inputs_;
  std::array<Machine, 2> machines_;
  std::array<std::unique_ptr<BenchGame>, 2> games_;
  std::array<std::deque<Packet>, 2> toward_;
  std::array<uint64_t, kMaxRollbackFrames + 1> lengths_{};
  Figures figures_;
};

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
  std::printf("%u s of play per network after %u s, +-%u ms jitter each way; one machine's figures\n\n", seconds,
              kWarmUpMs / 1000, kJitterMs);
  std::printf(
      "| round trip | loss | mode | delay | key to screen (frames) | rollbacks / 100 frames | 99th pct "
      "rollback | stalls > 1 frame / min | longest stall (ms) | KiB/s each way | worst frame (ms) |\n");
  std::printf("|---|---|---|---|---|---|---|---|---|---|---|\n");
  bool met = true;
  for (const uint32_t rtt : {20u, 100u, 150u}) {
    for (const double loss : {0.01, 0.05, 0.10}) {
      for (const bool rollback : {false, true}) {
        Model model({rtt, loss}, rollback, seconds, 7);
        const Figures f = model.Run();
        const double minutes = seconds / 60.0;
        const double perMinute = static_cast<double>(f.stalls) / minutes;
        const double kib = static_cast<double>(f.bytes) / 1024.0 / (seconds + kWarmUpMs / 1000.0);
        const double per100 =
            f.frames > 0 ? 100.0 * static_cast<double>(f.rollbacks) / static_cast<double>(f.frames) : 0;
        if (rollback) {
          std::printf("| %u ms | %.0f %% | rollback | %d | %d | %.1f | %u | %.1f | %u | %.2f | %.2f |\n", rtt,
                      loss * 100, f.delay, f.delay, per100, Percentile99(f), perMinute, f.longestStallMs, kib,
                      f.worstFrameMs);
        } else {
          std::printf("| %u ms | %.0f %% | lockstep | %d | %d | - | - | %.1f | %u | %.2f | - |\n", rtt, loss * 100,
                      f.delay, f.delay, perMinute, f.longestStallMs, kib);
        }
        if (rollback && rtt == 100 && loss == 0.05) {
          met = met && f.delay <= 2 && perMinute < 15 && f.longestStallMs <= 33 && kib < 5.9 && f.worstFrameMs < 4;
        }
      }
    }
  }
  std::printf("\n%s\n", met ? "targets met at 100 ms, 5 %" : "TARGET MISSED at 100 ms, 5 %");
  return met ? 0 : 1;
}
