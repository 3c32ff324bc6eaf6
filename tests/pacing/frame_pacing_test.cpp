// The frame wait: its return rule, the pump inside it, and the clock wrapping.
#include <gtest/gtest.h>

#include "headless/headless_host.h"
#include "pacing/frame_pacing.h"

namespace zepa {
namespace {

// With a clock that moves 1 ms per reading, the wait ends at the first reading more than the
// interval after the mark, and the new mark is the reading after it.
TEST(FramePacingTest, ReturnsOneMillisecondPastTheIntervalWhereverTheClockStands) {
  struct Case {
    const char* name;
    uint32_t mark;
    int16_t interval;
  } const kCases[] = {
      {"menu interval", 1000, 10},
      {"match interval", 1000, 5},
      {"interval 0", 1000, 0},
      {"clock wraps during the wait", 0xFFFFFFF8u, 10},
      {"clock wraps at once", 0xFFFFFFFFu, 10},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    HeadlessHost host;
    FramePacer pacer(host);
    host.SetTime(c.mark);
    pacer.FrameMark = c.mark;
    pacer.WaitFrame(c.interval);
    EXPECT_EQ(pacer.FrameMark - c.mark, static_cast<uint32_t>(c.interval) + 2);
    EXPECT_GE(host.Pumps(), 1u);
  }
}

TEST(FramePacingTest, LongFramePumpsOnceAndMeasuresTheNextFromANewReading) {
  HeadlessHost host;
  FramePacer pacer(host);
  pacer.FrameMark = 100;
  host.SetTime(150);
  pacer.WaitFrame(10);
  EXPECT_EQ(host.Pumps(), 1u);
  EXPECT_EQ(pacer.FrameMark, 151u);  // not 110, and not the reading that ended the wait
}

TEST(FramePacingTest, SleepsThroughTheWaitInsteadOfSpinning) {
  HeadlessHost host;
  FramePacer pacer(host);
  host.SetTime(5000);
  pacer.FrameMark = 5000;
  pacer.WaitFrame(10);
  EXPECT_EQ(pacer.FrameMark, 5012u);
  // A spinning wait would pump at every one of the 11 readings.
  EXPECT_LE(host.Pumps(), 4u);
}

}  // namespace
}  // namespace zepa
