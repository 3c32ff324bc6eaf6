// The look-ahead peak limiter at the end of the mix.
#include "core/mix_limiter.h"

#include <algorithm>
#include <cmath>

namespace zepa {

MixLimiter::MixLimiter(double makeup, double ceiling, double releaseSeconds, int sampleRate)
    : makeup_(makeup), ceiling_(ceiling), release_(1 - std::exp(-1 / (releaseSeconds * sampleRate))) {
  required_.fill(1);
  held_.fill(1);
}

void MixLimiter::Process(int16_t* samples, int frames) {
  constexpr double kOneDecibelDown = 0.8912509381337456;
  const auto at = [](int k) { return static_cast<std::size_t>(k); };
  for (int f = 0; f < frames; ++f) {
    int16_t* frame = samples + 2 * f;
    if (frame[0] <= -32767 || frame[0] >= 32767 || frame[1] <= -32767 || frame[1] >= 32767) ++stats_.fullInputFrames;
    const double left = frame[0] * makeup_ / 32768, right = frame[1] * makeup_ / 32768;
    const double peak = std::max(std::abs(left), std::abs(right));
    required_[at(at_)] = peak > ceiling_ ? ceiling_ / peak : 1;
    // The frame leaving the delay was in every look-ahead window that the average below covers,
    // so its gain is at most the one it requires.
    const double lowest = *std::min_element(required_.begin(), required_.end());
    hold_ = lowest < hold_ ? lowest : hold_ + (lowest - hold_) * release_;
    held_[at(at_)] = hold_;
    double sum = 0;
    for (const double h : held_) sum += h;
    const double gain = sum / kLookahead;
    delayed_[at(2 * at_)] = left;
    delayed_[at(2 * at_ + 1)] = right;
    const int oldest = (at_ + 1) % kLookahead;
    for (int side = 0; side < 2; ++side) {
      const double out = std::round(delayed_[at(2 * oldest + side)] * gain * 32768);
      frame[side] = static_cast<int16_t>(std::clamp(out, -32768.0, 32767.0));
    }
    at_ = oldest;
    ++stats_.frames;
    if (gain < kOneDecibelDown) ++stats_.reducedFrames;
    stats_.deepestGain = std::min(stats_.deepestGain, gain);
  }
}

}  // namespace zepa
