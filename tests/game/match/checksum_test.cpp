// The match's checksums cover every field of its tables: each byte of each table is flipped in
// turn, and whenever that makes the table compare different, its checksum must change too. The
// comparisons are the compiler's field by field, so a field added to a table and not to its
// checksum fails here.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <type_traits>

#include "app/state_checksum.h"
#include "game/match/match_fixture.h"

namespace zepa::test {
namespace {

template <typename T>
uint64_t Sum(const T& table) {
  StateHash h;
  Feed(h, table);
  return h.Value();
}

// Flips every byte of `base` in turn; returns how many flips changed the table (padding does not).
template <typename T, typename Checksum>
int ExpectEveryByteCounts(const T& base, Checksum checksum, size_t skipFrom = 0, size_t skipTo = 0) {
  static_assert(std::is_trivially_copyable_v<T>);
  const auto before = checksum(base);
  int counted = 0;
  for (size_t i = 0; i < sizeof(T); ++i) {
    if (i >= skipFrom && i < skipTo) continue;
    unsigned char bytes[sizeof(T)];
    std::memcpy(bytes, &base, sizeof(T));
    bytes[i] ^= 0xFF;
    T changed;
    std::memcpy(&changed, bytes, sizeof(T));
    if (changed == base) continue;
    ++counted;
    EXPECT_NE(checksum(changed), before) << "byte " << i << " of a " << sizeof(T) << "-byte table";
  }
  return counted;
}

TEST(ChecksumTest, EveryFieldOfEveryMatchTableCounts) {
  auto sum = [](const auto& t) { return Sum(t); };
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
