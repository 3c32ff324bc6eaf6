// The frame wait every screen ends its frames with, and the place window events are pumped.
#pragma once

#include <cstdint>

#include "platform/host.h"

namespace zepa {

class FramePacer {
 public:
  explicit FramePacer(Host& host) : host_(host) {}

  // Pumps at least once, then holds the frame until more than `interval` milliseconds have passed
  // since FrameMark (modulo 2^32); FrameMark is then a fresh reading.
  void WaitFrame(int16_t interval);

  // The clock reading the next wait measures from.
  uint32_t FrameMark = 0;

 private:
  Host& host_;
};

}  // namespace zepa
