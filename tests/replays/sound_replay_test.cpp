// Sound never changes the game: every committed replay, recorded before the game made a sound,
// still verifies at every checkpoint with the tune and the effects on, off, or failing at every
// step, and the three runs show the same frames after the same random draws.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/form1.h"
#include "app/replay_game.h"
#include "app/state_checksum.h"
#include "headless/headless_host.h"
#include "replay/replay_format.h"
#include "replay/replay_host.h"

namespace zepa {
namespace {

struct WatchedRun {
  // The random draws made up to each frame, and every fourth frame's pixels too.
  std::vector<uint64_t> frames;
  size_t effects = 0;
  std::string desync;
};

enum class Audio { kOn, kOff, kFailing };

WatchedRun Watch(const Replay& replay, Audio audio) {
  HeadlessHost host(ZEPA_ASSETS_DIR);
  if (audio == Audio::kFailing) {
    host.Sounds().FailMidi("no soundfont");
    host.Sounds().FailEffects("no effects");
  }
  ReplayingHost replaying(host, replay, ReplayingHost::Mode::kVerify);
  WatchedRun run;
  RunGame(replaying, [&](Program& program) {
    if (audio == Audio::kOff) program.sound.Settings = {false, false};
    replaying.SetChecksumSource(ChecksumsOf(program));
    host.SetFrameHook([&](uint64_t frame) {
      uint64_t sum = 1469598103934665603u ^ program.random.Drawn();
      if (frame % 4 == 0) {
        for (const uint16_t px : host.LastFrame()) sum = (sum ^ px) * 1099511628211u;
      }
      run.frames.push_back(sum);
    });
  });
  run.desync = replaying.Result().desync;
  run.effects = host.Sounds().PlayedEffects().size();
  return run;
}

class SoundAndReplays : public ::testing::TestWithParam<const char*> {};

TEST_P(SoundAndReplays, ShowTheSameFramesWithSoundOnOffOrFailing) {
  Replay replay;
  std::string error;
  ASSERT_TRUE(
      LoadReplay((std::filesystem::path(ZEPA_REPLAYS_DIR) / GetParam()).string(), kChecksumTables, replay, error))
      << error;
  const WatchedRun on = Watch(replay, Audio::kOn);
  const WatchedRun off = Watch(replay, Audio::kOff);
  const WatchedRun failing = Watch(replay, Audio::kFailing);
  EXPECT_EQ(on.desync, "");
  EXPECT_EQ(off.desync, "");
  EXPECT_EQ(failing.desync, "");
  EXPECT_EQ(on.frames.size(), replay.frames);
  EXPECT_TRUE(on.frames == off.frames);
  EXPECT_TRUE(on.frames == failing.frames);
  EXPECT_GT(on.effects, 0u) << "the session made no sound at all";
  EXPECT_EQ(off.effects, 0u);
  EXPECT_EQ(failing.effects, 0u);
}

INSTANTIATE_TEST_SUITE_P(Committed, SoundAndReplays,
                         ::testing::Values("single_won_and_lost.zrp", "battle_both_firing.zrp", "single_long_rally.zrp",
                                           "option_every_device.zrp"),
                         [](const auto& param) {
                           std::string name = param.param;
                           return name.substr(0, name.find('.'));
                         });

}  // namespace
}  // namespace zepa
