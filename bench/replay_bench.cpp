// How fast a replay verifies: a ten-minute session (36,000 frames at 60 a second) recorded headless
// once, then played back through the whole game with every checkpoint checked, as
// `zepa_simulate --verify` does. Its size is reported beside the time.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "app/replay_game.h"
#include "app/state_checksum.h"
#include "replay/replay_check.h"
#include "replay/replay_format.h"

namespace {

constexpr uint64_t kTenMinutesOfFrames = 36000;

const zepa::Replay& TenMinuteSession(double& bytes) {
  static const auto path = std::filesystem::temp_directory_path() / "zepa_bench_ten_minutes.zrp";
  static zepa::Replay replay;
  static double size = 0;
  if (replay.frames == 0) {
    std::string error;
    zepa::ProgramGame game;
    if (zepa::RecordScriptedSession(path.string(), game, ZEPA_ASSETS_DIR, kTenMinutesOfFrames, error) != 0 ||
        !zepa::LoadReplay(path.string(), zepa::kChecksumTables, replay, error)) {
      std::fprintf(stderr, "replay_bench: %s\n", error.c_str());
    }
    size = static_cast<double>(std::filesystem::file_size(path));
    std::filesystem::remove(path);
  }
  bytes = size;
  return replay;
}

void BM_VerifyTenMinuteReplay(benchmark::State& state) {
  double bytes = 0;
  const zepa::Replay& replay = TenMinuteSession(bytes);
  if (replay.frames != kTenMinutesOfFrames) {
    state.SkipWithError("the session could not be recorded");
    return;
  }
  zepa::ProgramGame game;
  for (auto _ : state) {
    const zepa::ReplayCheck check = zepa::CheckReplay(replay, game, ZEPA_ASSETS_DIR);
    if (!check.Passed()) state.SkipWithError("the replay went out of step");
    benchmark::DoNotOptimize(check.outcome.frames);
  }
  state.counters["frames"] = static_cast<double>(replay.frames);
  state.counters["file_KiB"] = bytes / 1024;
}
BENCHMARK(BM_VerifyTenMinuteReplay)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
