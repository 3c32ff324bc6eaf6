// The 60 Hz schedule of flip deadlines, in ticks of a counter, kept apart from SDL so its
// arithmetic can be tested on its own. Time lost in a long frame is never made up: a flip that
// misses its deadline starts the schedule afresh from its own moment, so the frames after a stall
// are full length instead of short ones that catch up.
#pragma once

#include <cstdint>

namespace zepa {

class FlipSchedule {
 public:
  FlipSchedule(uint64_t ticksPerSecond, uint64_t flipsPerSecond);

  // Whether a flip is due yet; the very first flip always is.
  bool Due(uint64_t now) const { return !started_ || now >= Deadline(); }
  // The moment the next flip is due (meaningful once a flip has been made).
  uint64_t Deadline() const { return origin_ + (flips_ + 1) * ticksPerSecond_ / flipsPerSecond_; }
  // Records a flip made at `moment`. Later than its deadline by more than the sleep's usual
  // overshoot, it is late and the schedule restarts there.
  void Flipped(uint64_t moment);

  uint64_t Period() const { return ticksPerSecond_ / flipsPerSecond_; }

 private:
  uint64_t ticksPerSecond_;
  uint64_t flipsPerSecond_;
  uint64_t toleranceTicks_;
  bool started_ = false;
  uint64_t origin_ = 0;  // the moment the schedule (re)started
  uint64_t flips_ = 0;   // flips made on time since then
};

}  // namespace zepa
