// The committed replays of real play (see README.md beside this file): each one verifies headless
// at every checkpoint and holds what it was recorded for, and a table of golden frames drawn from
// them guards the pictures. After a deliberate change to what the screens show, rewrite the golden
// frames with
//   ZEPA_UPDATE_REFERENCE=1 <build>/tests/replays/zepa_replay_tests --gtest_filter='*GoldenFrames*'
// and commit tests/replays/golden/.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "app/replay_game.h"
#include "app/state_checksum.h"
#include "headless/headless_host.h"
#include "png_reader.h"
#include "png_writer.h"
#include "replay/replay_check.h"
#include "replay/replay_format.h"
#include "scripted_run.h"
#include "support/test_support.h"

namespace zepa {
namespace {

// Both the replays and the golden folder are found under this path, and a run that rewrites the
// golden frames writes into it.
const std::filesystem::path kReplays = ZEPA_REPLAYS_DIR;

Replay LoadCommitted(const std::string& name) {
  Replay replay;
  std::string error;
  EXPECT_TRUE(LoadReplay((kReplays / name).string(), kChecksumTables, replay, error)) << error;
  return replay;
}

struct Expected {
  const char* file;
  // What the session held, as zepa_simulate --verify describes it.
  const char* description;
};
// A failing case names its replay rather than its bytes.
void PrintTo(const Expected& expected, std::ostream* out) { *out << expected.file; }

class CommittedReplay : public ::testing::TestWithParam<Expected> {};

TEST_P(CommittedReplay, VerifiesAtEveryCheckpointAndHoldsWhatItWasRecordedFor) {
  const Expected& expected = GetParam();
  const Replay replay = LoadCommitted(expected.file);
  ProgramGame game;
  const ReplayCheck check = CheckReplay(replay, game, ZEPA_ASSETS_DIR);
  EXPECT_TRUE(check.Passed()) << check.outcome.desync;
  EXPECT_TRUE(check.outcome.reachedEnd);
  EXPECT_EQ(check.outcome.frames, replay.frames);
  EXPECT_EQ(check.outcome.checkpoints, replay.frames / kCheckpointIntervalFrames);
  EXPECT_EQ(Describe(check), expected.description);
}

INSTANTIATE_TEST_SUITE_P(
    Replays, CommittedReplay,
    ::testing::ValuesIn(std::vector<Expected>{
        {"single_won_and_lost.zrp",
         "SINGLE won by player 2 (3 hits); SINGLE won by player 2 (9 "
         "hits); SINGLE won by player 1 (3 hits); SINGLE won by player 1 "
         "(17 hits); SINGLE won by player 2 (3 hits); SINGLE unfinished "
         "(7 hits); most effects 4, frames with two hits 0, device "
         "changes kept 0"},
        {"battle_both_firing.zrp",
         "BATTLE won by player 1 (75 hits); BATTLE unfinished (33 hits); "
         "most effects 4, frames with two hits 1, device changes kept 0"},
        {"single_long_rally.zrp",
         "SINGLE unfinished (109 hits); most effects 5, frames with two hits 0, device changes kept 0"},
        {"option_every_device.zrp", "most effects 0, frames with two hits 0, device changes kept 1"},
    }),
    [](const auto& param) {
      // GoogleTest allows only letters, digits and underscores in a parameter's name, so the name
      // is cut at the first dot: single_long_rally.zrp becomes single_long_rally. Two files that
      // differ only after that dot would clash.
      std::string name = param.param.file;
      name = name.substr(0, name.find('.'));
      return name;
    });

// The tables outlive a match, and a last unit thrust into the air leaves its tower with the base
// alone, as a lost match does: a session that ends there (a recording read while it is written, a
// game killed) holds an unfinished match, not a won one. Cut after the end, it is won.
TEST(CutCommittedReplay, AMatchTheSessionEndsInsideHasNoWinner) {
  const Replay whole = LoadCommitted("battle_both_firing.zrp");
  ProgramGame game;
  uint64_t lastUnitUp = 0;  // a frame inside the first match whose towers look like a lost match's
  uint64_t afterEnd = 0;    // the first frame after that match
  CheckReplay(whole, game, ZEPA_ASSETS_DIR, [&](uint64_t frame, const HeadlessHost&) {
    const int top1 = game.Match().Players[1].topUnit;
    const int top2 = game.Match().Players[2].topUnit;
    const bool looksLost = (top1 == 6 && top2 == 0) || (top1 == 0 && top2 == 6);
    if (lastUnitUp == 0 && game.MatchRunning() && looksLost) lastUnitUp = frame;
    if (lastUnitUp != 0 && afterEnd == 0 && !game.MatchRunning()) afterEnd = frame;
  });
  ASSERT_NE(lastUnitUp, 0u) << "no frame of the first match has a tower at its base alone";
  ASSERT_NE(afterEnd, 0u);
  for (const auto& [frame, winner] : {std::pair{lastUnitUp, 0}, std::pair{afterEnd, 1}}) {
    SCOPED_TRACE("cut after frame " + std::to_string(frame));
    ReplayCursor cursor(whole);
    ReplayRecord record;
    uint64_t frames = 0;
    while (frames < frame && cursor.Next(record)) frames += record.tag == ReplayTag::kFrame ? 1 : 0;
    Replay cut;
    std::string error;
    ASSERT_TRUE(ParseReplay({whole.bytes.begin(), whole.bytes.begin() + static_cast<std::ptrdiff_t>(cursor.Pos())},
                            kChecksumTables, cut, error))
        << error;
    const ReplayCheck check = CheckReplay(cut, game, ZEPA_ASSETS_DIR);
    EXPECT_TRUE(check.Passed()) << check.outcome.desync;
    ASSERT_EQ(check.matches.size(), 1u) << Describe(check);
    EXPECT_EQ(check.matches[0].winner, winner) << Describe(check);
  }
}

struct Golden {
  const char* name;
  const char* replay;
  uint64_t frame;
};
void PrintTo(const Golden& golden, std::ostream* out) {
  *out << golden.name << " (frame " << golden.frame << " of " << golden.replay << ")";
}

class GoldenFrames : public ::testing::TestWithParam<Golden> {};

TEST_P(GoldenFrames, MatchPixelForPixel) {
  const Golden& golden = GetParam();
  const Replay replay = LoadCommitted(golden.replay);
  tools::RgbImage actual;
  ProgramGame game;
  CheckReplay(replay, game, ZEPA_ASSETS_DIR, [&](uint64_t frame, const HeadlessHost& host) {
    if (frame == golden.frame) actual = tools::FrameToRgb(host.LastFrame());
  });
  ASSERT_FALSE(actual.rgb.empty()) << "the replay has no frame " << golden.frame;
  const std::filesystem::path path = kReplays / "golden" / (std::string(golden.name) + ".png");
  const char* update = std::getenv("ZEPA_UPDATE_REFERENCE");
  if (update != nullptr && std::string(update) == "1") {
    std::filesystem::create_directories(path.parent_path());
    tools::WriteBytes(path.string(), tools::EncodePng(actual.width, actual.height, actual.rgb));
    GTEST_SKIP() << "rewrote " << path;
  }
  const test::PngImage expected = test::DecodePng(test::ReadFile(path));
  ASSERT_EQ(expected.width, actual.width);
  ASSERT_EQ(expected.height, actual.height);
  size_t differing = 0;
  size_t first = 0;
  for (size_t i = 0; i < actual.rgb.size(); i += 3) {
    if (actual.rgb[i] != expected.rgb[i] || actual.rgb[i + 1] != expected.rgb[i + 1] ||
        actual.rgb[i + 2] != expected.rgb[i + 2]) {
      if (differing++ == 0) first = i / 3;
    }
  }
  EXPECT_EQ(differing, 0u) << "first differing pixel at (" << first % static_cast<size_t>(actual.width) << ", "
                           << first / static_cast<size_t>(actual.width) << ")";
}

INSTANTIATE_TEST_SUITE_P(Replays, GoldenFrames,
                         ::testing::ValuesIn(std::vector<Golden>{
                             {"mode_menu", "option_every_device.zrp", 20},
                             {"panel_swap_in", "option_every_device.zrp", 135},
                             {"option_screen", "option_every_device.zrp", 260},
                             {"curtain", "single_won_and_lost.zrp", 58},
                             {"match_at_rest", "single_won_and_lost.zrp", 120},
                             {"match_shots_and_effects", "battle_both_firing.zrp", 900},
                         }),
                         [](const auto& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace zepa
