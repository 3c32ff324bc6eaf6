// Hit effects: a burst of flickering particles at the place of every hit, aged and drawn once per
// frame over everything else.
#include <cmath>

#include "core/random.h"
#include "game/match/match_numbers.h"
#include "game/match/match_steps.h"
#include "graphics/graphics.h"

namespace zepa {

namespace {
constexpr int kParticleCell = 16;
constexpr int kParticleSheetX = 256;
}  // namespace

void SpawnEffect(MatchState& m, double x, double y) {
  for (int i = 0; i < kSpawnSlots; ++i) {
    Effect& effect = m.Effects[i];
    if (effect.active == kTrue) continue;
    effect.active = kTrue;
    effect.x = x;
    effect.y = y;
    effect.age = 0;
    return;
  }
}

int ParticleCount(int16_t age) { return age / 5 + 2; }

Particle EffectParticle(const Effect& effect, int b, double r1, double r2, double r3) {
  const double s = std::sin(static_cast<double>(b));
  const double age = effect.age;
  const double lift = (age + b) / 5;
  Particle particle;
  particle.sourceX = kParticleSheetX + kParticleCell * static_cast<int>(std::floor(2 * r2));
  particle.sourceY = kParticleCell * static_cast<int>(std::floor(2 * r3));
  particle.size = 78 - static_cast<int>(std::floor(1.5 * age));
  // Halves go to the even neighbour (the default rounding mode).
  particle.x = static_cast<int>(std::nearbyint(std::floor(effect.x) - age * s + 20));
  particle.y = static_cast<int>(std::nearbyint(std::floor(effect.y) - 2 * (age + std::floor(5 * r1)) + lift * lift));
  return particle;
}

uint32_t AgeEffects(Effect (&effects)[kEffectSlots]) {
  static_assert(kEffectSlots <= 32, "one bit per effect");
  uint32_t shown = 0;
  for (int e = 0; e < kEffectSlots; ++e) {
    Effect& effect = effects[e];
    if (effect.active != kTrue) continue;
    ++effect.age;
    if (effect.age == kEffectLifetime) effect.active = kFalse;  // still drawn this once
    shown |= 1u << e;
  }
  return shown;
}

void DrawEffects(Graphics& graphics, Random& random, const Effect (&effects)[kEffectSlots], uint32_t shown) {
  for (int e = 0; e < kEffectSlots; ++e) {
    if ((shown >> e & 1u) == 0) continue;
    const Effect& effect = effects[e];
    const int count = ParticleCount(effect.age);
    for (int b = 0; b < count; ++b) {
      const double r1 = random.Next();
      const double r2 = random.Next();
      const double r3 = random.Next();
      const Particle particle = EffectParticle(effect, b, r1, r2, r3);
      // Not clipped: a particle reaching past an edge is refused and simply not drawn this frame.
      graphics.BlitScaledKeyed(particle.x, particle.y, particle.size, particle.size, kCharacterSheet, particle.sourceX,
                               particle.sourceY, kParticleCell, kParticleCell);
    }
  }
}

void UpdateEffects(Graphics& graphics, Random& random, Effect (&effects)[kEffectSlots]) {
  DrawEffects(graphics, random, effects, AgeEffects(effects));
}

}  // namespace zepa
