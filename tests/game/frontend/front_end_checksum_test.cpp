// The front end's checksum covers every field of its table.
#include <gtest/gtest.h>

#include <cstddef>

#include "game/frontend/front_end_state.h"
#include "support/table_coverage.h"

namespace zepa::test {
namespace {

TEST(FrontEndChecksumTest, EveryFieldCounts) {
  const FrontEndState base;
  auto sum = [](const FrontEndState& t) { return TableSum(t); };
  // The labels are views: their bytes are pointers, changed by their text below instead.
  const size_t labelsFrom = offsetof(FrontEndState, DeviceName);
  const size_t labelsTo = labelsFrom + sizeof(base.DeviceName);
  EXPECT_EQ(ExpectEveryByteCounts(base, sum, labelsFrom, labelsTo), 4 * 2 + 10 * 8 + 2 * 2);
  for (size_t d = 0; d < std::size(base.DeviceName); ++d) {
    FrontEndState relabelled = base;
    relabelled.DeviceName[d] = "PAD9";
    EXPECT_NE(TableSum(relabelled), TableSum(base)) << d;
  }
}

}  // namespace
}  // namespace zepa::test
