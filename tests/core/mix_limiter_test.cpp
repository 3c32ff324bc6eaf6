// The limiter at the end of the mix: what is under the ceiling passes untouched (only delayed),
// nothing comes out over it however loud the sum, and the gain falls before a peak and comes back
// after it without a step.
#include "core/mix_limiter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace zepa {
namespace {

constexpr int kLimiterRate = 44100;
constexpr int kLimiterDelay = MixLimiter::kLookahead - 1;

std::vector<int16_t> LimiterSine(int frames, double amplitude, double hz) {
  std::vector<int16_t> s(2 * static_cast<std::size_t>(frames));
  for (int i = 0; i < frames; ++i) {
    const auto v =
        static_cast<int16_t>(std::lround(amplitude * 32767 * std::sin(6.283185307179586 * hz * i / kLimiterRate)));
    s[2 * static_cast<std::size_t>(i)] = v;
    s[2 * static_cast<std::size_t>(i) + 1] = static_cast<int16_t>(-v / 2);
  }
  return s;
}

int LimiterPeak(const std::vector<int16_t>& s, std::size_t from = 0, std::size_t to = SIZE_MAX) {
  int peak = 0;
  for (std::size_t i = from; i < std::min(to, s.size()); ++i) peak = std::max(peak, std::abs(static_cast<int>(s[i])));
  return peak;
}

TEST(MixLimiterTest, WhatStaysUnderTheCeilingPassesUntouchedOnlyDelayed) {
  MixLimiter limiter(1.0, 0.84, 0.15, kLimiterRate);
  const std::vector<int16_t> in = LimiterSine(kLimiterRate, 0.8, 440);
  std::vector<int16_t> out = in;
  // In odd pieces, as the mixer's buffers may come.
  for (int at = 0, piece = 1; at < kLimiterRate; at += piece, piece = piece * 3 % 1021 + 1)
    limiter.Process(out.data() + 2 * at, std::min(piece, kLimiterRate - at));
  for (int i = kLimiterDelay; i < kLimiterRate; ++i) {
    ASSERT_EQ(out[2 * static_cast<std::size_t>(i)], in[2 * static_cast<std::size_t>(i - kLimiterDelay)]) << i;
    ASSERT_EQ(out[2 * static_cast<std::size_t>(i) + 1], in[2 * static_cast<std::size_t>(i - kLimiterDelay) + 1]) << i;
  }
  EXPECT_EQ(limiter.Figures().reducedFrames, 0u);
  EXPECT_EQ(limiter.Figures().deepestGain, 1.0);
}

TEST(MixLimiterTest, NothingComesOutOverTheCeilingHoweverLoud) {
  // The headroom brought back fourfold: bursts up to four times full scale, a lone spike of one
  // frame, and a full-scale square, each after quiet.
  const struct {
    const char* what;
    std::vector<int16_t> in;
  } cases[] = {
      {"bursts",
       [] {
         std::vector<int16_t> s = LimiterSine(kLimiterRate, 0.1, 300);
         for (int burst = 0; burst < 8; ++burst) {
           const std::vector<int16_t> b = LimiterSine(2000, 0.25 + 0.1 * burst, 180 + 97 * burst);
           for (std::size_t i = 0; i < b.size(); ++i) s[static_cast<std::size_t>(burst) * 10000 + 3000 + i] += b[i];
         }
         return s;
       }()},
      {"a spike",
       [] {
         std::vector<int16_t> s(2 * kLimiterRate, 0);
         s[2 * 20000] = 32767;
         s[2 * 20000 + 1] = -32768;
         return s;
       }()},
      {"a square",
       [] {
         std::vector<int16_t> s(2 * kLimiterRate, 0);
         for (std::size_t i = 2 * 5000; i < s.size(); ++i) s[i] = (i / 200) % 2 == 0 ? 32767 : -32768;
         return s;
       }()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    MixLimiter limiter(4.0, 0.84, 0.15, kLimiterRate);
    std::vector<int16_t> out = c.in;
    limiter.Process(out.data(), kLimiterRate);
    EXPECT_LE(LimiterPeak(out), static_cast<int>(0.84 * 32768) + 1);
    EXPECT_GE(LimiterPeak(out), static_cast<int>(0.80 * 32768)) << "limited further than the ceiling";
    EXPECT_LT(limiter.Figures().deepestGain, 0.84 / 2);
  }
}

TEST(MixLimiterTest, TheGainFallsBeforeAPeakAndRecoversAfterItWithoutAStep) {
  // A steady quiet tone; half a second in, a loud tone for a tenth of a second.
  MixLimiter limiter(1.0, 0.5, 0.15, kLimiterRate);
  std::vector<int16_t> in = LimiterSine(2 * kLimiterRate, 0.25, 220);
  const std::vector<int16_t> loud = LimiterSine(kLimiterRate / 10, 0.7, 1000);
  for (std::size_t i = 0; i < loud.size(); ++i)
    in[kLimiterRate + i] = static_cast<int16_t>(in[kLimiterRate + i] + loud[i]);
  std::vector<int16_t> out = in;
  limiter.Process(out.data(), 2 * kLimiterRate);
  // The gain as the output shows it, on the left side where the quiet tone is large enough.
  double lowest = 1, steepest = 0, previous = 1;
  int previousAt = 0;
  for (int i = kLimiterDelay; i < 2 * kLimiterRate; ++i) {
    const int16_t x = in[2 * static_cast<std::size_t>(i - kLimiterDelay)];
    if (std::abs(x) < 4000) continue;
    const double gain = out[2 * static_cast<std::size_t>(i)] / static_cast<double>(x);
    lowest = std::min(lowest, gain);
    steepest = std::max(steepest, std::abs(gain - previous) / (i - previousAt));
    previous = gain;
    previousAt = i;
  }
  EXPECT_LT(lowest, 0.6);
  // At most about what a fall over the look-ahead takes each frame; a step would be the whole dip.
  EXPECT_LT(steepest, 1.0 / MixLimiter::kLookahead) << "the gain jumped";
  // Before the loud tone reaches the output the quiet one is already turned down a little, and a
  // second after it the gain is back.
  EXPECT_LT(LimiterPeak(out, 2 * static_cast<std::size_t>(kLimiterRate / 2 + kLimiterDelay - 10),
                        2 * static_cast<std::size_t>(kLimiterRate / 2 + kLimiterDelay)),
            LimiterPeak(in, 2 * static_cast<std::size_t>(kLimiterRate / 2 - 10),
                        2 * static_cast<std::size_t>(kLimiterRate / 2)));
  EXPECT_EQ(LimiterPeak(out, 2 * static_cast<std::size_t>(kLimiterRate * 19 / 10)),
            LimiterPeak(in, 2 * static_cast<std::size_t>(kLimiterRate * 19 / 10 - kLimiterDelay)));
}

}  // namespace
}  // namespace zepa
