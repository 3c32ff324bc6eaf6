// The game's one uniform random generator in [0, 1). It is never seeded, so every run draws the
// same sequence, and it is written out in integer arithmetic so that the sequence is bit-identical
// on every compiler and platform (the standard distributions are not).
#pragma once

#include <cstdint>

namespace zepa {

class Random {
 public:
  // xoshiro256** over a splitmix64-expanded seed; 53 high bits make the double.
  Random() : Random(kGameSeed) {}  // the game never seeds: every run draws the same sequence
  // Tools that want a sequence of their own (the soak's players) pick a seed.
  explicit Random(uint64_t seed) {
    uint64_t s = seed;
    for (uint64_t& word : state_) word = SplitMix(s);
  }

  double Next() { return static_cast<double>(NextBits() >> 11) * 0x1.0p-53; }

  uint64_t NextBits() {
    const uint64_t result = Rotl(state_[1] * 5, 7) * 9;
    const uint64_t t = state_[1] << 17;
    state_[2] ^= state_[0];
    state_[3] ^= state_[1];
    state_[1] ^= state_[2];
    state_[0] ^= state_[3];
    state_[2] ^= t;
    state_[3] = Rotl(state_[3], 45);
    ++drawn_;
    return result;
  }

  // How many numbers have been drawn; lets tests see who takes from the shared sequence.
  uint64_t Drawn() const { return drawn_; }
  // The generator's whole state, for the replays' checksums.
  const uint64_t (&State() const)[4] { return state_; }

 private:
  static uint64_t Rotl(uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }
  static uint64_t SplitMix(uint64_t& s) {
    uint64_t z = (s += 0x9E3779B97F4A7C15u);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
    return z ^ (z >> 31);
  }

  static constexpr uint64_t kGameSeed = 0x5A45504159u;

  uint64_t state_[4];
  uint64_t drawn_ = 0;
};

}  // namespace zepa
