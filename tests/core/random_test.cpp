// The game's generator against the published algorithms it is made of (xoshiro256** over a
// splitmix64-expanded seed), worked out apart from this code: every replay and golden frame rests
// on this sequence, so it must be the same on every compiler and build.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>

#include "core/random.h"

namespace zepa {
namespace {

struct SequenceCase {
  const char* name;
  uint64_t seed;
  std::array<uint64_t, 4> firstBits;
};

// Computed with an independent implementation of the two reference algorithms, whose splitmix64
// half gives the published 0xE220A8397B1DCDAF, 0x6E789E6AA1B965F4, 0x06C45D188009454F from seed 0.
constexpr SequenceCase kSequences[] = {
    {"seed 0", 0, {0x99EC5F36CB75F2B4u, 0xBF6E1F784956452Au, 0x1A5F849D4933E6E0u, 0x6AA594F1262D2D2Cu}},
    {"the game's seed",
     0x5A45504159u,
     {0xD157CE2C98B7C183u, 0x68EA337FA5A45A46u, 0x42E64908828139F0u, 0x5311CE1ADD031445u}},
    {"all bits set",
     ~uint64_t{0},
     {0x8F5520D52A7EAD08u, 0xC476A018CAA1802Du, 0x81DE31C0D260469Eu, 0xBF658D7E065F3C2Fu}},
};

TEST(RandomTest, SequencesMatchTheReferenceAlgorithms) {
  for (const SequenceCase& c : kSequences) {
    SCOPED_TRACE(c.name);
    Random random(c.seed);
    for (const uint64_t expected : c.firstBits) EXPECT_EQ(random.NextBits(), expected);
    EXPECT_EQ(random.Drawn(), c.firstBits.size());
  }
}

// The game never seeds; its numbers are the 53 high bits of each draw, exactly.
TEST(RandomTest, TheUnseededGeneratorDrawsTheGamesSequenceAsExactDoubles) {
  Random random;
  EXPECT_EQ(random.Next(), 0x1.a2af9c59316f8p-1);
  EXPECT_EQ(random.Next(), 0x1.a3a8cdfe96916p-2);
  EXPECT_EQ(random.Next(), 0x1.0b9924220a04ep-2);
  EXPECT_EQ(random.Drawn(), 3u);
}

}  // namespace
}  // namespace zepa
