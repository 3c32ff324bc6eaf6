// The process entry: reads the command line and the configuration file, opens the real machine
// and runs the game on it.
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "app/config_file.h"
#include "app/form1.h"
#include "app/net_host.h"
#include "app/options.h"
#include "app/replay_game.h"
#include "app/state_checksum.h"
#include "net/lockstep_session.h"
#include "platform/enet_transport.h"
#include "platform/real_host.h"
#include "replay/replay_host.h"

namespace {

// Online, the networked host learns what it needs of the program: its checksums and the devices
// the players are on.
void PrepareOnline(zepa::NetHost* online, zepa::Program& program, zepa::MatchFrames* matchFrames) {
  // A local game passes null and leaves the program as it was built, so Run can call this on its
  // recording and plain paths without asking which kind of game it is.
  if (online == nullptr) return;
  online->SetChecksumSource([&program] { return zepa::ComputeChecksums(program); });
  // A match played with rollback may be ahead on predicted input, so these sums are taken from the
  // confirmed session handed in, not from the match as it stands on screen.
  online->SetMatchChecksumSource([&program](const zepa::MatchSession& confirmed, const std::array<uint8_t, 3>& bits) {
    return zepa::ComputeChecksums(program, confirmed, bits);
  });
  program.matchFrames = matchFrames;
  // The devices are read afresh at each call, because NetHost asks on every keyboard read and must
  // follow a change of device at once.
  online->SetSeatSource([&program] {
    return zepa::SeatDevices{program.input.PlayerDevice[1], program.input.PlayerDevice[2]};
  });
}

int Run(zepa::Host& host, const zepa::Options& options, zepa::NetHost* online = nullptr,
        zepa::MatchFrames* matchFrames = nullptr) {
  using namespace zepa;
  // Sound off silences the music too: music on with sound off gives both false, while music off
  // alone keeps the effects.
  const SoundSettings sound{.music = options.music && options.sound, .effects = options.sound};
  // Recording is tested before replay, so with both files set the session is recorded and the
  // replay is not opened.
  if (!options.recordFile.empty()) {
    RecordingHost recording(host);
    std::string error;
    if (!recording.Open(options.recordFile, kChecksumTables, error)) {
      std::fprintf(stderr, "zepa: cannot record the session: %s\n", error.c_str());
      return 1;
    }
    if (online != nullptr) {
      // The recording wraps the networked host here, so it has to be the outermost one: the pump
      // during a held frame and the end of the session then pass through it.
      online->SetGameHost(recording);
      online->SetRecorder(&recording);
    }
    // RunGame calls this before start-up, and the locals captured by reference live until it
    // returns.
    return RunGame(recording, [&recording, &sound, online, matchFrames](Program& program) {
      program.sound.Settings = sound;
      recording.SetChecksumSource(ChecksumsOf(program));
      PrepareOnline(online, program, matchFrames);
    });
  }
  if (!options.replayFile.empty()) {
    Replay replay;
    std::string error;
    if (!LoadReplay(options.replayFile, kChecksumTables, replay, error)) {
      std::fprintf(stderr, "zepa: cannot play the replay %s\n", error.c_str());
      return 1;
    }
    ReplayingHost replaying(host, replay, ReplayingHost::Mode::kWatch);
    return RunGame(replaying, [&replaying, &sound](Program& program) {
      program.sound.Settings = sound;
      replaying.SetChecksumSource(ChecksumsOf(program));
    });
  }
  // Without a recording the networked host is itself the outermost one.
  if (online != nullptr) online->SetGameHost(*online);
  return RunGame(host, [&sound, online, matchFrames](Program& program) {
    program.sound.Settings = sound;
    PrepareOnline(online, program, matchFrames);
  });
}

// Online play: the connection and the handshake come first, before the window opens; then the game
// runs from its first frame on both machines at once.
int RunOnline(zepa::Host& host, const zepa::Options& options) {
  using namespace zepa;
  std::string error;
  std::unique_ptr<EnetTransport> link;
  if (options.host) {
    link = EnetTransport::Listen(options.port, error);
  } else {
    std::fprintf(stderr, "zepa: joining %s on UDP port %u\n", options.joinHost.c_str(), unsigned{options.port});
    link = EnetTransport::Connect(options.joinHost, options.port, net::kSilenceLimitMs, error);
  }
  if (!link) {
    std::fprintf(stderr, "zepa: %s\n", error.c_str());
    return 1;
  }
  // Only the hosting side waits for someone to come, on a port that is open by now.
  if (options.host) std::fprintf(stderr, "zepa: waiting for a player on UDP port %u\n", unsigned{options.port});
  net::LockstepSession session(*link,
                               {.role = options.host ? net::Role::kHost : net::Role::kJoiner,
                                .gameVersion = ZEPA_VERSION,
                                .replayVersion = kReplayFormatVersion,
                                .askedDelay = options.delay,
                                .rollback = options.rollback},
                               host.NowMs());
  // Each pass polls the session, looks for its end, then for a close, and sleeps a millisecond so
  // that the wait does not spin.
  while (!session.Started(host.NowMs())) {
    session.Poll(host.NowMs());
    // Leaving the loop instead of returning lets the checks below tell a refusal from a lost
    // connection.
    if (session.State() == net::SessionState::kEnded) break;
    // Ctrl+C or a close while waiting ends the wait.
    if (host.NextWindowEvent() == WindowEvent::kClose) return 0;
    host.SleepMs(1);
  }
  const std::string peer = options.host ? link->PeerAddress() : options.joinHost;
  // Refusal comes first, since the next check would report any ended session as a lost connection.
  if (session.End() == net::SessionEnd::kRefused) {
    if (session.Refusal() == net::RefuseReason::kBusy) {
      std::fprintf(stderr, "zepa: %s refused the game\n", peer.c_str());
    } else {
      std::fprintf(stderr, "zepa: %s runs Zepa %s (replay format %u), this is Zepa %s (replay format %u)\n",
                   peer.c_str(), session.PeerVersion().c_str(), unsigned{session.PeerReplayVersion()}, ZEPA_VERSION,
                   unsigned{kReplayFormatVersion});
    }
    return 1;
  }
  if (session.State() == net::SessionState::kEnded) {
    std::fprintf(stderr, "zepa: the connection to %s was lost\n", peer.c_str());
    return 1;
  }
  // A delay of 0 means none was asked for: 0 gives kRollbackDelayFrames, which is 2, while 5 stays
  // 5.
  const int matchDelay = options.delay != 0 ? options.delay : kRollbackDelayFrames;
  std::fprintf(
      stderr, "zepa: playing against %s, input delay %d frames (round trip %u ms)%s\n", peer.c_str(), session.Delay(),
      unsigned{session.RoundTripMs()},
      session.Rollback() ? (", matches with rollback, input delay " + std::to_string(matchDelay)).c_str() : "");
  // NetHost keeps a reference to the session, which runs over the link, so the three are declared
  // in this order and destroyed in reverse.
  NetHost online(host, session, peer);
  // Inside a match played with rollback the delay is short: a prediction covers the round trip.
  MatchFrames& matches = online.Matches(session.Rollback() ? matchDelay : 0);
  return Run(online, options, &online, &matches);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> warnings;
  const zepa::ParsedOptions parsed = zepa::ParseStartupOptions(argc, argv, warnings);
  // Warnings come out before the command line's result is looked at, and they never stop the
  // start.
  for (const std::string& warning : warnings) std::fprintf(stderr, "zepa: %s\n", warning.c_str());
  if (!parsed.error.empty()) {
    std::fprintf(stderr, "zepa: %s\n%s", parsed.error.c_str(), zepa::UsageText("zepa").c_str());
    // Status 2 marks a bad command line, apart from the 1 used for failures at start-up.
    return 2;
  }
  const zepa::Options& options = parsed.options;
  // Help and version are answered before a host is made, so they need no display; with both set,
  // help wins.
  if (options.help) {
    std::fputs(zepa::UsageText("zepa").c_str(), stdout);
    return 0;
  }
  if (options.version) {
    std::printf("zepa %s\n", ZEPA_VERSION);
    return 0;
  }
  // Declared outside the try block so that the host outlives it and the whole game runs on it.
  std::unique_ptr<zepa::Host> host;
  try {
    host = zepa::MakeSdlHost({.window = options.window, .integerScale = options.integerScale});
  } catch (const std::exception& error) {
    std::fprintf(stderr, "zepa: %s\n", error.what());
    return 1;
  }
  if (options.host || !options.joinHost.empty()) return RunOnline(*host, options);
  return Run(*host, options);
}
