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
//
// With --enet the two machines are real: two sessions over ENet on the loopback, in real time,
// the joiner reaching the host through the seeded UDP relay of the end-to-end tests, which adds
// half the round trip each way with the jitter and the loss; every network of the table at once,
// so the run takes the SECONDS and a few more. The traffic is what ENet sent, with its own
// acknowledgements and pings, plus 28 bytes of IPv4 and UDP headers a datagram.
//   zepa_online_measure [SECONDS]                  default 60
//   zepa_online_measure --enet RELAY [SECONDS]
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "net/lockstep_model.h"
#include "platform/enet_transport.h"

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

// One machine over ENet in real time: plays until `seconds` after the settling two, and says how.
struct RealSide {
  ModelSideStats stats;
  uint64_t settledFrames = 0;
  uint64_t frames = 0;
  uint64_t settledBytes = 0;
  uint64_t bytes = 0;
  double spanSeconds = 0;
  int delay = 0;
  bool running = false;
  std::vector<FrameInputs> played;
  std::string error;
};

uint32_t RealNowMs() {
  static const auto epoch = std::chrono::steady_clock::now();
  return static_cast<uint32_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - epoch).count());
}

void PlayReal(zepa::EnetTransport& link, Role role, uint32_t salt, uint32_t seconds, RealSide& out) {
  PacedPlayer player(link, {.role = role, .gameVersion = "m", .replayVersion = 1, .askedDelay = 0}, RealNowMs());
  player.SetInput([salt](uint32_t f) { return Wander(f, salt); });
  uint32_t settledAt = 0;
  // Bounded: the handshake may take a few seconds, the play `seconds` and the settling two.
  const uint32_t giveUp = RealNowMs() + (seconds + 20) * 1000;
  while (RealNowMs() < giveUp && player.Session().State() != SessionState::kEnded) {
    const uint32_t now = RealNowMs();
    player.Step(now);
    if (player.Playing() && settledAt == 0 && now - player.StartedAtMs() >= kSettleMs) {
      settledAt = now;
      out.settledFrames = player.Stats().frames;
      out.settledBytes = link.WireBytesSent();
    }
    if (settledAt != 0 && now - settledAt >= seconds * 1000) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  out.spanSeconds = settledAt == 0 ? 0 : (RealNowMs() - settledAt) / 1000.0;
  out.frames = player.Stats().frames;
  out.bytes = link.WireBytesSent();
  out.stats = player.Stats();
  out.delay = player.Session().Delay();
  out.running = player.Session().State() == SessionState::kRunning;
  out.played = player.Played();
}

struct RealRun {
  Network network;
  uint16_t hostPort;
  uint16_t relayPort;
  pid_t relay = -1;
  RealSide host, joiner;
  std::thread hostThread, joinerThread;
};

void StartReal(RealRun& run, const std::string& relay, uint32_t seconds, uint64_t seed) {
  const std::string args[] = {std::to_string(run.relayPort),
                              std::to_string(run.hostPort),
                              std::to_string(run.network.roundTripMs / 2),
                              std::to_string(run.network.jitterMs),
                              std::to_string(run.network.lossPercent),
                              std::to_string(seed),
                              std::to_string(seconds + 30)};
  run.relay = fork();
  if (run.relay == 0) {
    execl(relay.c_str(), relay.c_str(), args[0].c_str(), args[1].c_str(), args[2].c_str(), args[3].c_str(),
          args[4].c_str(), args[5].c_str(), args[6].c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  run.hostThread = std::thread([&run, seconds] {
    std::string error;
    const std::unique_ptr<zepa::EnetTransport> link = zepa::EnetTransport::Listen(run.hostPort, error);
    if (!link) {
      run.host.error = error;
      return;
    }
    PlayReal(*link, Role::kHost, 11, seconds, run.host);
  });
  run.joinerThread = std::thread([&run, seconds] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    std::string error;
    const std::unique_ptr<zepa::EnetTransport> link =
        zepa::EnetTransport::Connect("127.0.0.1", run.relayPort, 5000, error);
    if (!link) {
      run.joiner.error = error;
      return;
    }
    PlayReal(*link, Role::kJoiner, 29, seconds, run.joiner);
  });
}

Row FinishReal(RealRun& run) {
  run.hostThread.join();
  run.joinerThread.join();
  if (run.relay > 0) {
    kill(run.relay, SIGTERM);
    waitpid(run.relay, nullptr, 0);
  }
  Row row;
  row.delay = run.host.delay;
  row.inStep =
      run.host.error.empty() && run.joiner.error.empty() && run.host.spanSeconds > 0 && run.joiner.spanSeconds > 0;
  for (const RealSide* side : {&run.host, &run.joiner}) {
    if (!side->error.empty()) std::fprintf(stderr, "%s\n", side->error.c_str());
    if (side->spanSeconds <= 0) continue;
    row.stallsPerMinute =
        std::max(row.stallsPerMinute, static_cast<double>(side->stats.stalls) * 60.0 / side->spanSeconds);
    row.longestMs = std::max(row.longestMs, side->stats.longestStallMs);
    const double frames = static_cast<double>(side->frames - side->settledFrames);
    row.slowdownPercent = std::max(row.slowdownPercent, 100.0 * (1.0 - frames / (side->spanSeconds * 60.0)));
  }
  if (row.inStep) {
    row.bytesThere = static_cast<double>(run.host.bytes - run.host.settledBytes) / run.host.spanSeconds;
    row.bytesBack = static_cast<double>(run.joiner.bytes - run.joiner.settledBytes) / run.joiner.spanSeconds;
    const auto& a = run.host.played;
    const auto& b = run.joiner.played;
    for (size_t f = 0; f < std::min(a.size(), b.size()); ++f) {
      if (a[f].player1 != b[f].player1 || a[f].player2 != b[f].player2) row.inStep = false;
    }
  }
  return row;
}

}  // namespace

int main(int argc, char** argv) {
  std::string relay;
  int next = 1;
  if (argc > 2 && std::string(argv[1]) == "--enet") {
    relay = argv[2];
    next = 3;
  }
  const uint32_t seconds = argc > next ? static_cast<uint32_t>(std::atoi(argv[next])) : 60;
  if (seconds == 0 || (argc > 1 && std::string(argv[1]) == "--enet" && relay.empty())) {
    std::fprintf(stderr, "usage: %s [--enet RELAY] [SECONDS]\n", argv[0]);
    return 2;
  }
  std::vector<Network> networks = {{0, 0, 0}};
  for (uint32_t rtt : {20u, 100u, 150u}) {
    for (uint32_t loss : {1u, 5u, 10u}) networks.push_back({rtt, 20, loss});
  }
  if (relay.empty()) {
    std::printf("%u s of play per network, modelled; traffic with %u bytes of headers a datagram\n\n", seconds,
                kHeaderBytes);
  } else {
    std::printf(
        "%u s of play per network over ENet on the loopback through the relay, all networks at once;\n"
        "traffic as ENet sent it with 28 bytes of IPv4 and UDP headers a datagram\n\n",
        seconds);
  }
  std::vector<Row> rows(networks.size());
  if (relay.empty()) {
    for (size_t i = 0; i < networks.size(); ++i) {
      const Network& n = networks[i];
      rows[i] = Measure(n, seconds, 1000 + n.roundTripMs * 100 + n.lossPercent);
    }
  } else {
    std::vector<std::unique_ptr<RealRun>> runs;
    const uint16_t base = static_cast<uint16_t>(30000 + (getpid() % 10000) * 2 % 20000);
    for (size_t i = 0; i < networks.size(); ++i) {
      auto run = std::make_unique<RealRun>();
      run->network = networks[i];
      run->hostPort = static_cast<uint16_t>(base + 2 * i);
      run->relayPort = static_cast<uint16_t>(base + 2 * i + 1);
      StartReal(*run, relay, seconds, 1000 + networks[i].roundTripMs * 100 + networks[i].lossPercent);
      runs.push_back(std::move(run));
    }
    for (size_t i = 0; i < runs.size(); ++i) rows[i] = FinishReal(*runs[i]);
  }
  std::printf(
      "| round trip | jitter | loss | delay | stalls > 1 frame / min | longest stall | slowdown | B/s there | B/s back "
      "|\n");
  std::printf("|---|---|---|---|---|---|---|---|---|\n");
  bool allInStep = true;
  bool targetsMet = true;
  for (size_t i = 0; i < networks.size(); ++i) {
    const Network& n = networks[i];
    const Row& r = rows[i];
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
