// Hit effects: the pool, the particles' number, size and place, and what survives a match.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "game/match/match_fixture.h"

namespace zepa::test {
namespace {

class EffectTest : public PictureTest {
 protected:
  // A black back buffer: the test sheet has no black pixel, so anything drawn shows.
  void ClearBackBuffer() {
    DrawSurface& back = p.graphics.BackBuffer();
    std::fill(back.Pixels(), back.Pixels() + back.Width() * back.Height(), uint16_t{0});
  }
  bool Drawn(int x, int y) const { return p.graphics.BackBuffer().At(x, y) != 0; }

  struct Box {
    int left = 640, top = 480, right = 0, bottom = 0;
  };
  Box DrawnBox() const {
    Box box;
    for (int y = 0; y < 480; ++y) {
      for (int x = 0; x < 640; ++x) {
        if (!Drawn(x, y)) continue;
        box.left = std::min(box.left, x);
        box.top = std::min(box.top, y);
        box.right = std::max(box.right, x + 1);
        box.bottom = std::max(box.bottom, y + 1);
      }
    }
    return box;
  }
};

struct AgeCase {
  int16_t age;
  int particles;
  int size;
};
constexpr AgeCase kAges[] = {{1, 2, 77}, {5, 3, 71}, {10, 4, 63}, {25, 7, 41}, {49, 11, 5}, {50, 12, 3}};

TEST_F(EffectTest, ParticleCountAndSizeByAge) {
  for (const AgeCase& c : kAges) {
    SCOPED_TRACE(c.age);
    ClearBackBuffer();
    Effect& effect = match.Effects[0];
    effect = Effect{300, 200, static_cast<int16_t>(c.age - 1), kTrue};
    Random replay = random;
    const uint64_t drawnBefore = random.Drawn();
    UpdateEffects(p.graphics, random, match.Effects);
    EXPECT_EQ(effect.age, c.age);
    EXPECT_EQ(random.Drawn() - drawnBefore, 3u * static_cast<uint64_t>(c.particles));

    // The squares drawn are exactly the particles, each c.size across.
    Box expected;
    for (int b = 0; b < c.particles; ++b) {
      const double r1 = replay.Next();
      const double r2 = replay.Next();
      const double r3 = replay.Next();
      const Particle particle = EffectParticle(effect, b, r1, r2, r3);
      EXPECT_EQ(particle.size, c.size);
      if (b == 0) {
        EXPECT_EQ(particle.x, 320);  // particle 0 never moves sideways
      }
      expected.left = std::min(expected.left, particle.x);
      expected.top = std::min(expected.top, particle.y);
      expected.right = std::max(expected.right, particle.x + c.size);
      expected.bottom = std::max(expected.bottom, particle.y + c.size);
    }
    const Box drawn = DrawnBox();
    EXPECT_EQ(drawn.left, expected.left);
    EXPECT_EQ(drawn.top, expected.top);
    EXPECT_EQ(drawn.right, expected.right);
    EXPECT_EQ(drawn.bottom, expected.bottom);
  }
}

// Worked by hand from the rule: dx = floor(x) - age sin(b) + 20 and
// dy = floor(y) - 2 (age + floor(5 r1)) + ((age + b) / 5)^2, each to the nearest pixel;
// size 78 - floor(1.5 age).
struct PlaceCase {
  double x, y;
  int16_t age;
  int b;
  double r1;
  int dx, dy, size;
};
constexpr PlaceCase kPlaces[] = {
    {300.7, 200.9, 10, 0, 0.0, 320, 184, 63},  // the effect's place is taken whole
    {300, 200, 3, 2, 0.5, 317, 191, 74},       // 317.27: rounded down
    {300, 200, 5, 1, 0.0, 316, 191, 71},       // 315.79 and 191.44
    {300, 200, 10, 3, 0.0, 319, 187, 63},      // 318.59 and 186.76: both rounded up
    {300, 200, 20, 4, 0.99, 335, 175, 48},     // sin(4) < 0: drifts right; lift 8
    {300, 200, 49, 11, 0.2, 369, 244, 5},      // the last particle of the last frame
};

TEST_F(EffectTest, ParticlePlaceAndSize) {
  for (const PlaceCase& c : kPlaces) {
    SCOPED_TRACE(testing::Message() << "age " << c.age << ", particle " << c.b);
    const Particle particle = EffectParticle(Effect{c.x, c.y, c.age, kTrue}, c.b, c.r1, 0, 0);
    EXPECT_EQ(particle.x, c.dx);
    EXPECT_EQ(particle.y, c.dy);
    EXPECT_EQ(particle.size, c.size);
  }
}

TEST_F(EffectTest, ParticlesRiseByARandomLiftAndFlickerBetweenFourCells) {
  const Effect effect{300, 200, 10, kTrue};
  // Lift 0, 2, 4, 6 or 8 from the first number; the cell from the other two.
  const Particle low = EffectParticle(effect, 0, 0.0, 0.0, 0.0);
  const Particle high = EffectParticle(effect, 0, 0.99, 0.99, 0.99);
  EXPECT_EQ(low.y, 200 - 20 + 4);
  EXPECT_EQ(high.y, low.y - 8);
  EXPECT_EQ(low.sourceX, 256);
  EXPECT_EQ(low.sourceY, 0);
  EXPECT_EQ(high.sourceX, 272);
  EXPECT_EQ(high.sourceY, 16);
  // Particle 1 drifts left by age * sin(1), rounded to the nearest pixel.
  EXPECT_EQ(EffectParticle(effect, 1, 0, 0, 0).x, 320 - 8);
}

TEST_F(EffectTest, EffectAtTheRightEdgeIsFirstDrawnAtAge12) {
  SpawnEffect(match, 560, 200);
  for (int age = 1; age <= 20; ++age) {
    SCOPED_TRACE(age);
    ClearBackBuffer();
    Random replay = random;
    UpdateEffects(p.graphics, random, match.Effects);

    // Exactly the particles lying wholly on the screen are drawn; the rest are refused, not clipped.
    std::vector<bool> expected(640 * 480, false);
    bool firstFits = false;
    for (int b = 0; b < ParticleCount(match.Effects[0].age); ++b) {
      const double r1 = replay.Next();
      const double r2 = replay.Next();
      const double r3 = replay.Next();
      const Particle q = EffectParticle(match.Effects[0], b, r1, r2, r3);
      const bool fits = q.x >= 0 && q.y >= 0 && q.x + q.size <= 640 && q.y + q.size <= 480;
      if (b == 0) {
        EXPECT_EQ(q.x, 580);
        firstFits = fits;
      }
      if (!fits) continue;
      for (int y = q.y; y < q.y + q.size; ++y) {
        for (int x = q.x; x < q.x + q.size; ++x) expected[static_cast<size_t>(y * 640 + x)] = true;
      }
    }
    // Particle 0 reaches past the edge while it is larger than 60.
    EXPECT_EQ(firstFits, age >= 12);
    int mismatches = 0;
    for (int y = 0; y < 480; ++y) {
      for (int x = 0; x < 640; ++x) mismatches += Drawn(x, y) != expected[static_cast<size_t>(y * 640 + x)] ? 1 : 0;
    }
    EXPECT_EQ(mismatches, 0);
  }
}

TEST_F(EffectTest, EffectLivesFor50Updates) {
  SpawnEffect(match, 300, 200);
  for (int f = 1; f <= 49; ++f) UpdateEffects(p.graphics, random, match.Effects);
  EXPECT_EQ(match.Effects[0].active, kTrue);
  const uint64_t before = random.Drawn();
  UpdateEffects(p.graphics, random, match.Effects);
  EXPECT_EQ(match.Effects[0].active, kFalse);
  EXPECT_EQ(random.Drawn() - before, 3u * 12u);  // drawn once more at age 50
  UpdateEffects(p.graphics, random, match.Effects);
  EXPECT_EQ(random.Drawn() - before, 3u * 12u);
}

TEST_F(EffectTest, ThirtyActiveEffectsFillThePool) {
  for (int i = 0; i < 31; ++i) SpawnEffect(match, 100 + i, 200);
  for (int i = 0; i < 30; ++i) EXPECT_EQ(match.Effects[i].x, 100 + i);
  EXPECT_EQ(match.Effects[30].active, kFalse);
  match.Effects[7].active = kFalse;
  SpawnEffect(match, 400, 200);
  EXPECT_EQ(match.Effects[7].active, kTrue);
  EXPECT_EQ(match.Effects[7].x, 400);
  EXPECT_EQ(match.Effects[7].age, 0);
}

TEST_F(EffectTest, EntriesFrom21OnCarryIntoTheNextMatch) {
  for (int e = 0; e < kEffectSlots; ++e) match.Effects[e] = Effect{100.0 + e, 200, static_cast<int16_t>(e), kTrue};
  SetUpMatch(session);
  for (int e = 0; e < kEffectSlots; ++e) {
    SCOPED_TRACE(e);
    EXPECT_EQ(match.Effects[e].active, e <= 20 ? kFalse : kTrue);
    EXPECT_EQ(match.Effects[e].age, e);
  }
  // Entry 30 is never filled but runs like the others.
  UpdateEffects(p.graphics, random, match.Effects);
  EXPECT_EQ(match.Effects[30].age, 31);
}

}  // namespace
}  // namespace zepa::test

namespace zepa::test {
namespace {

// The rules move the session's generator past exactly the numbers the drawing then takes, with
// every shot slot in flight and effects of every age, the last ones among them.
TEST_F(EffectTest, TheDrawingTakesTheNumbersTheRulesSetAside) {
  Settle();
  for (const int k : {1, 2}) {
    for (int i = 0; i < kFiringSlots; ++i) Fire(k, i, 200.0 + 20 * i, 20.0 + 30 * i);
  }
  for (int e = 0; e < kEffectSlots; ++e) match.Effects[e] = Effect{20.0 * e, 200, static_cast<int16_t>(e + 19), kTrue};
  controls.PlayerDevice[2] = ComputerDevice;
  for (int f = 0; f < 3; ++f) {
    SCOPED_TRACE(f);
    MatchStep step = MatchRules(session, cues);
    ASSERT_EQ(step.outcome, MatchOutcome::kRunning);
    EXPECT_NE(step.picture.random.Drawn(), random.Drawn());
    DrawMatch(p.graphics, match, step.picture);
    EXPECT_TRUE(step.picture.random == random);
  }
  EXPECT_EQ(match.Effects[30].active, kFalse) << "aged to its end with the rules";
}

}  // namespace
}  // namespace zepa::test
