// The last stage of the mix: the effects and the tune are summed with headroom, so nothing clips
// on the way, then brought back up and held under a ceiling by a look-ahead peak limiter. The
// gain falls smoothly before a peak arrives (a minimum held over the look-ahead, then averaged
// over it) and recovers slowly, so a burst of effects dips the music gently instead of clipping or
// pumping. SDL-free.
#pragma once

#include <array>
#include <cstdint>

namespace zepa {

class MixLimiter {
 public:
  // Sample frames the output runs behind its input: 1.4 ms at 44.1 kHz.
  static constexpr int kLookahead = 64;

  // `makeup`: the gain that undoes the headroom; `ceiling`: the highest output, of full scale;
  // `releaseSeconds`: the time constant of the recovery after a peak.
  MixLimiter(double makeup, double ceiling, double releaseSeconds, int sampleRate);

  // Interleaved 16-bit stereo, in place.
  void Process(int16_t* samples, int frames);

  struct Stats {
    uint64_t frames = 0;
    uint64_t reducedFrames = 0;    // by more than 1 dB
    double deepestGain = 1;        // the lowest gain applied
    uint64_t fullInputFrames = 0;  // frames that reached the limiter at full scale: the headroom ran out
  };
  const Stats& Figures() const { return stats_; }

 private:
  double makeup_;
  double ceiling_;
  double release_;  // the share of the way back to the held minimum taken each frame
  std::array<double, 2 * kLookahead> delayed_{};
  std::array<double, kLookahead> required_{};
  std::array<double, kLookahead> held_{};
  double hold_ = 1;
  int at_ = 0;
  Stats stats_;
};

}  // namespace zepa
