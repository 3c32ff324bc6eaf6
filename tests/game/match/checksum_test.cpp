// The match's checksums cover every field of its tables, and the session's every byte reaches a
// checksum of the replays.
#include <gtest/gtest.h>

#include <cstddef>

#include "app/state_checksum.h"
#include "game/match/match_fixture.h"
#include "support/table_coverage.h"

namespace zepa::test {
namespace {

TEST(ChecksumTest, EveryFieldOfEveryMatchTableCounts) {
  auto sum = [](const auto& t) { return TableSum(t); };
  // Counted bytes: every field's own, none of the padding.
  EXPECT_EQ(ExpectEveryByteCounts(Unit{}, sum), 24);
  EXPECT_EQ(ExpectEveryByteCounts(Shot{}, sum), 26);
  EXPECT_EQ(ExpectEveryByteCounts(Effect{}, sum), 20);
  EXPECT_EQ(ExpectEveryByteCounts(MatchFrameState{}, sum), 8);
  EXPECT_EQ(ExpectEveryByteCounts(PlayerState{}, sum), 8 + 2 + 8 * 3 + 2 + 11 * 24 + 2 + 11 * 26 + 2 + 2);
  MatchSession session;
  SetUpMatch(session);  // a match under way: values that are not all zero
  EXPECT_GT(ExpectEveryByteCounts(session.state, sum), 3 * 590);
}

// The session as the replays see it: everything in it but the input rows is covered by the match
// or the random checksum. The rows are the input table's, copied in after each poll; its own
// checksum covers them.
TEST(ChecksumTest, EveryByteOfTheSessionButTheInputRowsReachesAChecksum) {
  HeadlessProgram headless;
  Program& p = *headless.program;
  SetUpMatch(p.session);
  const MatchSession base = p.session;
  auto sums = [&p](const MatchSession& s) {
    p.session = s;
    return ComputeChecksums(p);
  };
  const int counted = ExpectEveryByteCounts(base, sums, offsetof(MatchSession, controls),
                                            offsetof(MatchSession, controls) + sizeof(MatchControls));
  EXPECT_GT(counted, static_cast<int>(sizeof(MatchState) / 2));
}

}  // namespace
}  // namespace zepa::test
