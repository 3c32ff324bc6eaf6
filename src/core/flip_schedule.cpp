// The flip schedule's arithmetic.
#include "core/flip_schedule.h"

namespace zepa {

FlipSchedule::FlipSchedule(uint64_t ticksPerSecond, uint64_t flipsPerSecond)
    : ticksPerSecond_(ticksPerSecond),
      flipsPerSecond_(flipsPerSecond),
      // A millisecond: a sleep that overshoots a little on a busy machine is not a missed frame,
      // and keeping the cadence then costs the next frame at most that much.
      toleranceTicks_(ticksPerSecond / 1000) {}

void FlipSchedule::Flipped(uint64_t moment) {
  // Deadlines are counted from the origin, so the fraction of a tick in 1/60 s never drifts.
  if (started_ && moment <= Deadline() + toleranceTicks_) {
    ++flips_;
    return;
  }
  started_ = true;
  origin_ = moment;
  flips_ = 0;
}

}  // namespace zepa
