// The 60 Hz flip schedule: deadlines a sixtieth of a second apart without drift, and after a
// missed deadline a fresh start from the late flip, so no frame after a stall is short.
#include "core/flip_schedule.h"

#include <gtest/gtest.h>

namespace zepa {
namespace {

constexpr uint64_t kTicksPerSecond = 1'000'000;  // microseconds

TEST(FlipScheduleTest, TheFirstFlipIsDueAtOnceAndTheNextASixtiethLater) {
  FlipSchedule schedule(kTicksPerSecond, 60);
  EXPECT_TRUE(schedule.Due(5));
  schedule.Flipped(1000);
  EXPECT_EQ(schedule.Deadline(), 1000u + 16666u);
  EXPECT_FALSE(schedule.Due(17665));
  EXPECT_TRUE(schedule.Due(17666));
}

TEST(FlipScheduleTest, OnTimeFlipsKeepTheCadenceWithoutDrift) {
  FlipSchedule schedule(kTicksPerSecond, 60);
  schedule.Flipped(0);
  for (int i = 0; i < 600; ++i) schedule.Flipped(schedule.Deadline() + (i % 3) * 300);  // sleep jitter
  // Ten seconds of flips end exactly ten seconds after the first: the fraction is never lost.
  EXPECT_EQ(schedule.Deadline(), 10'000'000u + 16666u);
}

TEST(FlipScheduleTest, AfterAMissedDeadlineEveryFrameIsFullLength) {
  // A 40 ms stall: the late flip starts the schedule again, so the next two flips are a full
  // period apart each, not squeezed into the time the stall took.
  FlipSchedule schedule(kTicksPerSecond, 60);
  schedule.Flipped(0);
  const uint64_t late = 16666 + 40'000;
  ASSERT_TRUE(schedule.Due(late));
  schedule.Flipped(late);
  EXPECT_EQ(schedule.Deadline(), late + 16666);
  schedule.Flipped(schedule.Deadline());
  EXPECT_EQ(schedule.Deadline(), late + 33333);
}

TEST(FlipScheduleTest, ASlightlyLateFlipIsNotAMissedFrame) {
  FlipSchedule schedule(kTicksPerSecond, 60);
  schedule.Flipped(0);
  schedule.Flipped(16666 + 1000);  // within a millisecond: the cadence holds
  EXPECT_EQ(schedule.Deadline(), 33333u);
  schedule.Flipped(33333 + 1001);  // beyond it: a fresh start
  EXPECT_EQ(schedule.Deadline(), 33333u + 1001u + 16666u);
}

TEST(FlipScheduleTest, NanosecondCounterLastsYears) {
  FlipSchedule schedule(1'000'000'000, 60);
  const uint64_t start = uint64_t{1} << 62;  // a counter that has run long before the game
  schedule.Flipped(start);
  for (int i = 0; i < 60; ++i) schedule.Flipped(schedule.Deadline());
  EXPECT_EQ(schedule.Deadline(), start + 1'000'000'000u + 16'666'666u);
}

}  // namespace
}  // namespace zepa
