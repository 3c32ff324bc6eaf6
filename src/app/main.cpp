// The process entry: reads the command line and the configuration file, opens the real machine
// and runs the game on it.
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "app/config_file.h"
#include "app/form1.h"
#include "app/options.h"
#include "app/replay_game.h"
#include "app/state_checksum.h"
#include "platform/real_host.h"
#include "replay/replay_host.h"

namespace {

int Run(zepa::Host& host, const zepa::Options& options) {
  using namespace zepa;
  const SoundSettings sound{.music = options.music && options.sound, .effects = options.sound};
  if (!options.recordFile.empty()) {
    RecordingHost recording(host);
    std::string error;
    if (!recording.Open(options.recordFile, kChecksumTables, error)) {
      std::fprintf(stderr, "zepa: cannot record the session: %s\n", error.c_str());
      return 1;
    }
    return RunGame(recording, [&recording, &sound](Program& program) {
      program.sound.Settings = sound;
      recording.SetChecksumSource(ChecksumsOf(program));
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
  return RunGame(host, [&sound](Program& program) { program.sound.Settings = sound; });
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> warnings;
  const zepa::ParsedOptions parsed = zepa::ParseStartupOptions(argc, argv, warnings);
  for (const std::string& warning : warnings) std::fprintf(stderr, "zepa: %s\n", warning.c_str());
  if (!parsed.error.empty()) {
    std::fprintf(stderr, "zepa: %s\n%s", parsed.error.c_str(), zepa::UsageText("zepa").c_str());
    return 2;
  }
  const zepa::Options& options = parsed.options;
  if (options.help) {
    std::fputs(zepa::UsageText("zepa").c_str(), stdout);
    return 0;
  }
  if (options.version) {
    std::printf("zepa %s\n", ZEPA_VERSION);
    return 0;
  }
  std::unique_ptr<zepa::Host> host;
  try {
    host = zepa::MakeSdlHost({.window = options.window, .integerScale = options.integerScale});
  } catch (const std::exception& error) {
    std::fprintf(stderr, "zepa: %s\n", error.what());
    return 1;
  }
  return Run(*host, options);
}
