#include "engine/core/Random.h"

namespace engine {

Random& Random::Shared() {
  thread_local Random shared;
  return shared;
}

int Random::Range(int min, int maxExclusive) {
  if (maxExclusive <= min) return min;
  const uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(maxExclusive) - min);
  // Multiply-shift of 32 random bits: the span of two ints fits in 32 bits, the product in 64.
  const uint64_t scaled = (engine_() >> 32) * span;
  return static_cast<int>(min + static_cast<int64_t>(scaled >> 32));
}

float Random::Value() {
  // 24 bits fill a float's mantissa; dividing by 2^24 - 1 makes 1.0 reachable.
  return static_cast<float>(engine_() >> 40) / static_cast<float>((1u << 24) - 1);
}

float Random::Range(float min, float max) {
  return min + (max - min) * Value();
}

}  // namespace engine
