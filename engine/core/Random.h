// The shared seedable random generator. Integer ranges exclude their top, float ranges include
// it. The mapping from bits to values is our own, so a seed gives the same game everywhere.
#pragma once

#include <cstdint>
#include <random>

namespace engine {

class Random {
 public:
  explicit Random(uint64_t seed = 0) : engine_(seed) {}

  // The generator the game shares; one per thread, so parallel simulations stay independent.
  static Random& Shared();

  void Seed(uint64_t seed) { engine_.seed(seed); }
  // An integer in [min, maxExclusive); returns min when the range is empty.
  int Range(int min, int maxExclusive);
  // A float in [min, max].
  float Range(float min, float max);
  // A float in [0, 1].
  float Value();
  uint64_t NextBits() { return engine_(); }

 private:
  std::mt19937_64 engine_;
};

}  // namespace engine
