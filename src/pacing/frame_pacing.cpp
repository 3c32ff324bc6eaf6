// Frame pacing.
#include "pacing/frame_pacing.h"

namespace zepa {

namespace {
// Wake this long before the frame may end, then pump and poll the clock for the last stretch.
constexpr int64_t kWakeEarlyMs = 2;
}  // namespace

void FramePacer::WaitFrame(int16_t interval) {
  for (;;) {
    host_.PumpMessages();
    const uint32_t elapsed = host_.NowMs() - FrameMark;
    if (static_cast<int64_t>(elapsed) > interval) break;
    // A pure spin would hold a core at full load while a menu idles; sleeping through most of the
    // wait keeps the return time the same.
    const int64_t remaining = static_cast<int64_t>(interval) + 1 - static_cast<int64_t>(elapsed);
    if (remaining > kWakeEarlyMs) host_.SleepMs(static_cast<uint32_t>(remaining - kWakeEarlyMs));
  }
  FrameMark = host_.NowMs();
}

}  // namespace zepa
