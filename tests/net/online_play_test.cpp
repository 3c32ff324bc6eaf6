// Two headless programs playing online over the in-memory channel: the committed sessions' inputs,
// split between the two machines, play to their end in step whatever the network does, both
// machines' replays hold the same frames and verify, and silence, leaving and a desync end both as
// the players are told.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <ostream>
#include <random>

#include "app/replay_game.h"
#include "app/state_checksum.h"
#include "input/keyboard_codes.h"
#include "replay/replay_check.h"
#include "replay/replay_format.h"
#include "support/test_support.h"
#include "two_machines.h"

namespace zepa {
namespace {

using test::MachinePlan;
using test::MachineResult;
using test::TwoMachines;

const std::filesystem::path kReplays = ZEPA_REPLAYS_DIR;

Replay Load(const std::filesystem::path& path) {
  Replay replay;
  std::string error;
  EXPECT_TRUE(LoadReplay(path.string(), kChecksumTables, replay, error)) << error;
  return replay;
}

// Where the last presented frame's record ends.
size_t AfterLastFrame(const Replay& replay) {
  ReplayCursor cursor(replay);
  ReplayRecord record;
  size_t after = 0;
  while (cursor.Next(record)) {
    if (record.tag == ReplayTag::kFrame) after = cursor.Pos();
  }
  return after;
}

// The two files are the same, byte for byte, up to the last frame both hold: only how each session
// ended may differ.
void ExpectSameSession(const Replay& a, const Replay& b) {
  const size_t common = std::min(AfterLastFrame(a), AfterLastFrame(b));
  ASSERT_GT(common, a.recordsBegin);
  const auto differ = std::mismatch(a.bytes.begin(), a.bytes.begin() + static_cast<ptrdiff_t>(common), b.bytes.begin());
  EXPECT_EQ(differ.first - a.bytes.begin(), static_cast<ptrdiff_t>(common)) << "the replays differ before they end";
}

bool Said(const MachineResult& result, const std::string& line) {
  return std::find(result.errors.begin(), result.errors.end(), line) != result.errors.end();
}

struct Network {
  const char* what;
  net::LinkConditions link;
};

struct OnlineCase {
  const char* replay;
  Network network;
  // Both machines starved of their processors: after this share of frames (percent), a stall of up
  // to stallMs.
  int stallPercent = 0;
  uint32_t stallMs = 0;
};

void PrintTo(const OnlineCase& c, std::ostream* os) {
  *os << c.replay << " over " << c.network.what;
  if (c.stallPercent > 0) *os << ", stalls of up to " << c.stallMs << " ms after " << c.stallPercent << " % of frames";
}

class CommittedSessionOnline : public ::testing::TestWithParam<OnlineCase> {};

// A committed session's inputs split between two machines: the host plays key set 1 and leaves
// when they are used up, the joiner key set 2. Both must end as a leaving ends them, their replays
// (with rollback, the confirmed inputs, as a straight session read them) hold the same frames and
// each verify offline to its end.
struct SessionPlayed {
  std::array<MachineResult, 2> results;
  Replay host;
  Replay joiner;
};

void PlayCommittedSession(const OnlineCase& c, uint32_t seed, int rollbackDelay, SessionPlayed& played) {
  test::TempFolder folder;
  const test::KeyScript reads = test::KeyboardReads((kReplays / c.replay).string());
  ASSERT_FALSE(reads.empty());
  MachinePlan host;
  host.keys = test::OnlyKeySet(reads, 1);
  host.rollbackDelay = rollbackDelay;
  host.recordFile = (folder.Path() / "host.zrp").string();
  MachinePlan joiner;
  joiner.keys = test::OnlyKeySet(reads, 2);
  joiner.closeAfterScript = false;
  joiner.rollbackDelay = rollbackDelay;
  joiner.recordFile = (folder.Path() / "joiner.zrp").string();
  for (MachinePlan* plan : {&host, &joiner}) {
    plan->stallPercent = c.stallPercent;
    plan->stallMs = c.stallMs;
  }
  joiner.stallSeed = 2;
  TwoMachines machines(seed, ZEPA_ASSETS_DIR);
  machines.Channel().SetConditions(0, c.network.link);
  machines.Channel().SetConditions(1, c.network.link);
  played.results = machines.Play(host, joiner, 30u * 60 * 1000);
  // The host's player leaves when the session's inputs are used up; the joiner is told.
  EXPECT_EQ(played.results[0].status, 0);
  EXPECT_EQ(played.results[1].status, 0);
  EXPECT_TRUE(Said(played.results[1], "zepa: the other player left"));
  played.host = Load(folder.Path() / "host.zrp");
  played.joiner = Load(folder.Path() / "joiner.zrp");
  ExpectSameSession(played.host, played.joiner);
  for (const Replay* replay : {&played.host, &played.joiner}) {
    ProgramGame game;
    const ReplayCheck check = CheckReplay(*replay, game, ZEPA_ASSETS_DIR);
    EXPECT_TRUE(check.Passed()) << check.outcome.desync;
    EXPECT_TRUE(check.outcome.reachedEnd);
    EXPECT_EQ(check.outcome.frames, replay->frames);
  }
}

TEST_P(CommittedSessionOnline, PlaysToItsEndInStepOnBothMachines) {
  const OnlineCase& c = GetParam();
  SCOPED_TRACE(c.network.what);
  SessionPlayed played;
  ASSERT_NO_FATAL_FAILURE(PlayCommittedSession(c, 11, 0, played));
  EXPECT_GE(played.host.frames / kCheckpointIntervalFrames, 10u);
}

const Network kClean{"loopback", {}};
const Network kLossy{"100 ms, +-20 ms, 5 % loss", {.delayMs = 50, .jitterMs = 20, .lossPercent = 5}};
const Network kRough{"reordered and duplicated, 10 % loss",
                     {.delayMs = 30, .jitterMs = 30, .lossPercent = 10, .duplicatePercent = 20}};

INSTANTIATE_TEST_SUITE_P(Sessions, CommittedSessionOnline,
                         ::testing::ValuesIn(std::vector<OnlineCase>{
                             {"battle_both_firing.zrp", kClean},
                             {"battle_both_firing.zrp", kLossy},
                             {"battle_both_firing.zrp", kRough},
                             {"option_every_device.zrp", kLossy},
                             {"single_won_and_lost.zrp", kRough},
                         }));

// Held down on the mode menu: the cursor goes to BATTLE, and both players fire from there on.
test::KeyScript BattleScript(int keySet, size_t reads) {
  test::KeyScript script(reads);
  const uint8_t down = keySet == 1 ? 0xD0 : 0x2F;
  const uint8_t fire = keySet == 1 ? 0x34 : 0x2C;
  for (size_t r = 0; r < reads; ++r) {
    if (r < 3) script[r][down] = 0x80;
    if (r % 20 < 10) script[r][fire] = 0x80;
  }
  return script;
}

MachinePlan Battling(int keySet) {
  MachinePlan plan;
  plan.keys = BattleScript(keySet, 100000);
  plan.closeAfterScript = false;
  return plan;
}

TEST(Online, ASilentPeerEndsTheOtherWithinTheLimitAfterTheWaitingNotice) {
  MachinePlan host = Battling(1);
  MachinePlan joiner = Battling(2);
  joiner.freezeAtMs = 20000;
  TwoMachines machines(12, ZEPA_ASSETS_DIR);
  machines.Channel().SetConditions(0, kLossy.link);
  machines.Channel().SetConditions(1, kLossy.link);
  const auto results = machines.Play(host, joiner, 60000);
  EXPECT_EQ(results[0].status, kConnectionLostStatus);
  EXPECT_TRUE(Said(results[0], "zepa: the connection to the joiner was lost"));
  EXPECT_GE(results[0].endedAtMs, 20000 + net::kSilenceLimitMs);
  EXPECT_LE(results[0].endedAtMs, 20000 + net::kSilenceLimitMs + 200);
  EXPECT_EQ(results[0].notices, 1u);
}

// The click reaches the game inside the held read, and its recording plays back to that end.
TEST(Online, AClickWhileAFrameIsHeldStillEndsTheGame) {
  test::TempFolder folder;
  MachinePlan host = Battling(1);
  host.clickAtMs = 12000;
  host.recordFile = (folder.Path() / "host.zrp").string();
  MachinePlan joiner = Battling(2);
  joiner.freezeAtMs = 10000;
  TwoMachines machines(13, ZEPA_ASSETS_DIR);
  const auto results = machines.Play(host, joiner, 60000);
  EXPECT_EQ(results[0].status, 0);
  EXPECT_LE(results[0].endedAtMs, 12000 + 40);
  EXPECT_EQ(results[0].notices, 1u);
  EXPECT_TRUE(results[0].errors.empty());
  const Replay recorded = Load(folder.Path() / "host.zrp");
  ProgramGame game;
  const ReplayCheck check = CheckReplay(recorded, game, ZEPA_ASSETS_DIR);
  EXPECT_TRUE(check.Passed()) << check.outcome.desync;
  EXPECT_TRUE(check.outcome.reachedEnd);
  EXPECT_EQ(check.outcome.frames, recorded.frames);
}

// Both players fire on and on, and each match ends while their last inputs are on their way (in
// lockstep, a delay ahead; with rollback, taken on the frames past the end shown on predictions):
// those shots are not a choice on the mode menu, whose first frames after each match read no
// player's input on either machine. A button still held after them chooses, as a held button does.
class MenuAfterAnOnlineMatch : public ::testing::TestWithParam<int> {};

TEST_P(MenuAfterAnOnlineMatch, ReadsNoShotTakenDuringIt) {
  const int rollbackDelay = GetParam();
  // The cursor to BATTLE, then button 2 (which fires, and chooses on the menu) in presses of 5
  // reads at drawn intervals: player 1 often, player 2 now and then, so that matches end.
  const auto firing = [](int keySet) {
    MachinePlan plan;
    plan.keys.resize(12000);
    std::mt19937 draws(static_cast<uint32_t>(keySet));
    const uint32_t longestGap = keySet == 1 ? 25 : 120;
    size_t next = 40;
    for (size_t r = 0; r < plan.keys.size(); ++r) {
      if (r < 3) plan.keys[r][keySet == 1 ? DIK_DOWN : DIK_V] = 0x80;
      if (r >= next && r < next + 5) plan.keys[r][keySet == 1 ? DIK_SLASH : DIK_X] = 0x80;
      if (r == next + 5) {
        const uint32_t gap = static_cast<uint32_t>(draws() % longestGap);
        next = r + 5 + gap;
      }
    }
    plan.closeAfterScript = false;
    return plan;
  };
  test::TempFolder folder;
  MachinePlan host = firing(1);
  host.rollbackDelay = rollbackDelay;
  host.clickAtMs = 130000;
  host.recordFile = (folder.Path() / "host.zrp").string();
  MachinePlan joiner = firing(2);
  joiner.rollbackDelay = rollbackDelay;
  joiner.recordFile = (folder.Path() / "joiner.zrp").string();
  TwoMachines machines(14, ZEPA_ASSETS_DIR);
  machines.Channel().SetConditions(0, kLossy.link);
  machines.Channel().SetConditions(1, kLossy.link);
  const auto results = machines.Play(host, joiner, 150000);
  EXPECT_EQ(results[0].status, 0);
  EXPECT_EQ(results[1].status, 0);
  const Replay recorded = Load(folder.Path() / "host.zrp");
  ExpectSameSession(recorded, Load(folder.Path() / "joiner.zrp"));
  // The keyboard read of each presented frame (the frame that ends a match is read but never
  // presented), and the first frame of the menu after each match.
  std::vector<std::array<uint8_t, 256>> reads;  // of frame n + 1
  {
    ReplayCursor cursor(recorded);
    ReplayRecord record;
    size_t presented = 0;
    while (cursor.Next(record)) {
      if (record.tag == ReplayTag::kFrame) ++presented;
      if (record.tag != ReplayTag::kKeyboard) continue;
      reads.resize(presented + 1);
      reads[presented] = cursor.Keys();
    }
  }
  std::vector<uint64_t> menuAfterMatch;
  ProgramGame game;
  bool wasRunning = false;
  const ReplayCheck check = CheckReplay(recorded, game, ZEPA_ASSETS_DIR, [&](uint64_t frame, const HeadlessHost&) {
    if (wasRunning && !game.MatchRunning()) menuAfterMatch.push_back(frame);
    wasRunning = game.MatchRunning();
  });
  ASSERT_TRUE(check.Passed()) << check.outcome.desync;
  ASSERT_GE(menuAfterMatch.size(), 2u) << Describe(check);
  const auto anyPlayerKey = [](const std::array<uint8_t, 256>& keys) {
    for (const uint8_t k :
         {DIK_UP, DIK_DOWN, DIK_LEFT, DIK_RIGHT, DIK_PERIOD, DIK_SLASH, DIK_R, DIK_V, DIK_D, DIK_G, DIK_Z, DIK_X}) {
      if (keys[k] != 0) return true;
    }
    return false;
  };
  for (const uint64_t first : menuAfterMatch) {
    SCOPED_TRACE("the menu from frame " + std::to_string(first));
    // The menu's first frame finishes the one that chose the match, on its read; the next ones
    // read again.
    ASSERT_LT(first + kQuietFramesAfterMatch + 60, reads.size());
    for (uint64_t f = first + 1; f <= first + kQuietFramesAfterMatch; ++f) {
      EXPECT_FALSE(anyPlayerKey(reads[f - 1])) << "frame " << f;
    }
    bool pressedAfter = false;
    for (uint64_t f = first + kQuietFramesAfterMatch + 1; f <= first + kQuietFramesAfterMatch + 60; ++f) {
      pressedAfter = pressedAfter || anyPlayerKey(reads[f - 1]);
    }
    EXPECT_TRUE(pressedAfter) << "the players' keys come back after the quiet frames";
  }
}

INSTANTIATE_TEST_SUITE_P(Modes, MenuAfterAnOnlineMatch, ::testing::Values(2, 0),
                         [](const auto& param) { return param.param > 0 ? "WithRollback" : "InLockstep"; });

TEST(Online, ADesyncStopsBothMachinesNamingFrameAndTable) {
  MachinePlan host = Battling(1);
  MachinePlan joiner = Battling(2);
  joiner.skewChecksumFromFrame = 600;
  TwoMachines machines(14, ZEPA_ASSETS_DIR);
  machines.Channel().SetConditions(0, {.delayMs = 20});
  machines.Channel().SetConditions(1, {.delayMs = 20});
  const auto results = machines.Play(host, joiner, 60000);
  EXPECT_EQ(results[0].status, kOutOfStepStatus);
  EXPECT_EQ(results[1].status, kOutOfStepStatus);
  EXPECT_TRUE(
      Said(results[0], "zepa: the game went out of step with the joiner at frame 600: the table match differs"));
  EXPECT_TRUE(Said(results[1], "zepa: the game went out of step with the host at frame 600: the table match differs"));
}

// The committed sessions' inputs again, the matches now played with rollback: the other player is
// predicted, wrong whenever the network holds an input back, and both machines still take the same
// checkpoints (the match's on confirmed frames) and end alike.
class CommittedSessionWithRollback : public ::testing::TestWithParam<OnlineCase> {};

TEST_P(CommittedSessionWithRollback, PlaysToItsEndInStepOnBothMachines) {
  const OnlineCase& c = GetParam();
  SCOPED_TRACE(c.network.what);
  SessionPlayed played;
  ASSERT_NO_FATAL_FAILURE(PlayCommittedSession(c, 21, 2, played));
  const auto& results = played.results;
  // Every checkpoint both machines took is the same on both.
  size_t compared = 0;
  for (const auto& ours : results[0].checkpoints) {
    const auto other = std::find_if(results[1].checkpoints.begin(), results[1].checkpoints.end(),
                                    [&](const auto& taken) { return taken.first == ours.first; });
    if (other == results[1].checkpoints.end()) continue;
    ++compared;
    ASSERT_EQ(ours.second, other->second) << "frame " << ours.first;
  }
  EXPECT_GE(compared, 10u);
  // The machine whose other player is the computer has nothing to predict.
  EXPECT_GT(results[0].rollback.predictedFrames + results[1].rollback.predictedFrames, 0u);
  for (const MachineResult& r : results) {
    EXPECT_GE(r.rollbackMatches, 1u);
    std::printf(
        "[ %s ] %llu matches with rollback, %llu frames, %llu predicted, %llu rollbacks, longest %u, %llu ends held\n",
        c.replay, static_cast<unsigned long long>(r.rollbackMatches),
        static_cast<unsigned long long>(r.rollback.frames), static_cast<unsigned long long>(r.rollback.predictedFrames),
        static_cast<unsigned long long>(r.rollback.rollbacks), r.rollback.longestRollback,
        static_cast<unsigned long long>(r.rollback.heldEnds));
  }
}

INSTANTIATE_TEST_SUITE_P(Sessions, CommittedSessionWithRollback,
                         ::testing::ValuesIn(std::vector<OnlineCase>{
                             {"battle_both_firing.zrp", kLossy},
                             {"battle_both_firing.zrp", kRough},
                             {"single_won_and_lost.zrp", kLossy},
                             {"battle_both_firing.zrp", kLossy, 10, 150},
                             {"battle_both_firing.zrp", kRough, 3, 1500},
                         }));

}  // namespace
}  // namespace zepa
