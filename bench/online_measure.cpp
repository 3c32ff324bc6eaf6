// Online play measured: for each network (round trip, jitter, loss), two lockstep sessions play a
// minute and the table says what the players would feel: the input delay chosen, the stalls of
// more than one frame per minute after the first two seconds, the longest stall, how much slower
// than 60 frames a second the game ran, and the traffic each way.
//
// By default the two machines are modelled on a virtual clock over the in-memory channel (the
// game's frame loop as the display paces it: a 60 Hz schedule that restarts from a late frame);
// a minute of play takes a fraction of a second. The traffic is what the sessions send plus the
// headers a datagram carries on the wire (IPv4 and UDP 28 bytes, ENet's about 16), counted per
// packet.
//   zepa_online_measure [SECONDS]          default 60
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "net/lockstep_model.h"

namespace {

using namespace zepa::net;

constexpr uint32_t kHeaderBytes = 28 + 16;
constexpr uint32_t kSettleMs = 2000;

struct Network {
  uint32_t roundTripMs;
  uint32_t jitterMs;
  uint32_t lossPercent;
};

struct Row {
  int delay = 0;
  double stallsPerMinute = 0;
  uint32_t longestMs = 0;
  double slowdownPercent = 0;
  double bytesThere = 0;  // host to joiner, per second
  double bytesBack = 0;
  bool inStep = true;
};

uint8_t Wander(uint32_t frame, uint32_t salt) { return static_cast<uint8_t>(((frame / 7) * 2654435761u ^ salt) % 64); }

Row Measure(const Network& n, uint32_t seconds, uint64_t seed) {
  MemoryChannel channel(seed);
  const LinkConditions link{.delayMs = n.roundTripMs / 2, .jitterMs = n.jitterMs, .lossPercent = n.lossPercent};
  channel.SetConditions(0, link);
  channel.SetConditions(1, link);
  SessionSettings host{.role = Role::kHost, .gameVersion = "m", .replayVersion = 1, .askedDelay = 0};
  SessionSettings joiner{.role = Role::kJoiner, .gameVersion = "m", .replayVersion = 1, .askedDelay = 0};
  // The joiner's program starts a moment after the host's, as two people start theirs.
  LockstepModel model(channel, host, joiner, 300);
  model.SetInputs([](uint32_t f) { return Wander(f, 11); }, [](uint32_t f) { return Wander(f, 29); });
  // Until both play, then the two settling seconds.
  model.Run(1, 20000);
  model.Run(UINT64_MAX, kSettleMs);
  const uint64_t framesBefore = model.Stats(0).frames;
  const uint64_t bytesBefore[2] = {channel.SentBytes(0), channel.SentBytes(1)};
  const uint64_t packetsBefore[2] = {channel.SentPackets(0), channel.SentPackets(1)};
  const uint32_t startMs = model.Now();
  model.Run(UINT64_MAX, seconds * 1000);
  const double span = (model.Now() - startMs) / 1000.0;
  Row row;
  row.delay = model.Session(0).Delay();
  for (int side : {0, 1}) {
    const ModelSideStats& s = model.Stats(side);
    row.stallsPerMinute = std::max(row.stallsPerMinute, static_cast<double>(s.stalls) * 60.0 / span);
    row.longestMs = std::max(row.longestMs, s.longestStallMs);
    row.inStep = row.inStep && model.Session(side).State() == SessionState::kRunning;
  }
  const double frames = static_cast<double>(model.Stats(0).frames - framesBefore);
  row.slowdownPercent = 100.0 * (1.0 - frames / (span * 60.0));
  const double wire[2] = {static_cast<double>(channel.SentBytes(0) - bytesBefore[0] +
                                              (channel.SentPackets(0) - packetsBefore[0]) * kHeaderBytes),
                          static_cast<double>(channel.SentBytes(1) - bytesBefore[1] +
                                              (channel.SentPackets(1) - packetsBefore[1]) * kHeaderBytes)};
  row.bytesThere = wire[0] / span;
  row.bytesBack = wire[1] / span;
  // Both machines played the same inputs for every frame both played.
  const auto& a = model.Played(0);
  const auto& b = model.Played(1);
  for (size_t f = 0; f < std::min(a.size(), b.size()); ++f) {
    if (a[f].player1 != b[f].player1 || a[f].player2 != b[f].player2) row.inStep = false;
  }
  return row;
}

}  // namespace

int main(int argc, char** argv) {
  const uint32_t seconds = argc > 1 ? static_cast<uint32_t>(std::atoi(argv[1])) : 60;
  if (seconds == 0) {
    std::fprintf(stderr, "usage: %s [SECONDS]\n", argv[0]);
    return 2;
  }
  std::vector<Network> networks = {{0, 0, 0}};
  for (uint32_t rtt : {20u, 100u, 150u}) {
    for (uint32_t loss : {1u, 5u, 10u}) networks.push_back({rtt, 20, loss});
  }
  std::printf("%u s of play per network, modelled; traffic with %u bytes of headers a datagram\n\n", seconds,
              kHeaderBytes);
  std::printf(
      "| round trip | jitter | loss | delay | stalls > 1 frame / min | longest stall | slowdown | B/s there | B/s back "
      "|\n");
  std::printf("|---|---|---|---|---|---|---|---|---|\n");
  bool allInStep = true;
  bool targetsMet = true;
  for (const Network& n : networks) {
    const Row r = Measure(n, seconds, 1000 + n.roundTripMs * 100 + n.lossPercent);
    allInStep = allInStep && r.inStep;
    std::printf("| %s | +-%u ms | %u %% | %d | %.1f | %u ms | %.2f %% | %.0f | %.0f |\n",
                n.roundTripMs == 0 ? "loopback" : (std::to_string(n.roundTripMs) + " ms").c_str(), n.jitterMs,
                n.lossPercent, r.delay, r.stallsPerMinute, r.longestMs, r.slowdownPercent, r.bytesThere, r.bytesBack);
    if (n.roundTripMs == 100 && n.lossPercent == 5) {
      targetsMet = targetsMet && r.stallsPerMinute <= 5 && r.longestMs <= 33 && r.slowdownPercent < 1 &&
                   r.bytesThere < 6000 && r.bytesBack < 6000;
    }
    if (n.roundTripMs == 0) targetsMet = targetsMet && r.delay == 2 && r.stallsPerMinute == 0;
  }
  std::printf(
      "\ntargets (100 ms, 5 %%: at most 5 stalls a minute, none over 33 ms, under 1 %% slower, under 6 KB/s"
      " each way; loopback: delay 2, no stall): %s\n",
      targetsMet ? "met" : "MISSED");
  if (!allInStep) std::printf("the two machines went out of step\n");
  return allInStep && targetsMet ? 0 : 1;
}
