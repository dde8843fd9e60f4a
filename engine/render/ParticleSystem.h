// A particle effect simulated on the main loop: it emits particles at a rate and in bursts from a
// sphere, hemisphere or cone around its object, ages them on scaled frame time, moves them with
// their speed and gravity, and tints them with their start colour times a colour-over-lifetime
// gradient. The renderer draws what `Particles()` holds; nothing here touches the device.
#pragma once

#include <cstdint>
#include <glm/glm.hpp>
#include <memory>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Random.h"
#include "engine/render/Material.h"

namespace engine {

struct GradientColorKey {
  glm::vec3 color{1};
  float time = 0;  // 0..1
};
struct GradientAlphaKey {
  float alpha = 1;
  float time = 0;  // 0..1
};

// Colour and alpha along 0..1, each interpolated linearly between its keys and held beyond the
// first and last; no keys gives white, opaque.
class Gradient {
 public:
  Gradient() = default;
  Gradient(std::vector<GradientColorKey> colors, std::vector<GradientAlphaKey> alphas);

  glm::vec4 Evaluate(float t) const;
  // Each list is kept sorted by time.
  void SetColorKeys(std::vector<GradientColorKey> keys);
  void SetAlphaKeys(std::vector<GradientAlphaKey> keys);
  const std::vector<GradientColorKey>& ColorKeys() const { return colors_; }
  const std::vector<GradientAlphaKey>& AlphaKeys() const { return alphas_; }

 private:
  std::vector<GradientColorKey> colors_;
  std::vector<GradientAlphaKey> alphas_;
};

// A value drawn uniformly between two bounds for each particle (equal bounds: a constant).
struct FloatRange {
  float min = 0;
  float max = 0;
  float Sample(Random& random) const { return min == max ? min : random.Range(min, max); }
};

struct ParticleBurst {
  float time = 0;  // seconds into each pass
  int count = 10;
};

struct Particle {
  glm::vec3 position{0};  // world space
  glm::vec3 velocity{0};
  glm::vec4 startColor{1};
  float size = 1;
  float age = 0;
  float lifetime = 1;
};

enum class ParticleShape { Sphere, Hemisphere, Cone };

class ParticleSystem : public Component {
 public:
  // Starts a new pass from time 0 (existing particles live on).
  void Play();
  // Stops emitting; the particles already out live their lives.
  void Stop();
  void Clear() { particles_.clear(); }
  bool IsPlaying() const { return playing_; }
  // Emitting, or with a particle still alive; with `withChildren`, the same of any particle
  // effect below this object counts too.
  bool IsAlive(bool withChildren = true) const;

  // Advances the effect by `seconds` (the per-frame update calls it with the scaled frame time).
  void Simulate(float seconds);

  const std::vector<Particle>& Particles() const { return particles_; }
  // A particle's colour now: its start colour times the colour-over-lifetime gradient.
  glm::vec4 ColorOf(const Particle& particle) const;
  float PassTime() const { return passTime_; }

  // Main settings.
  float duration = 1;  // length of one pass, seconds
  bool looping = false;
  bool playOnAwake = true;  // plays whenever it becomes enabled
  FloatRange startLifetime{1, 1};
  FloatRange startSpeed{5, 5};
  FloatRange startSize{1, 1};
  glm::vec4 startColor{1, 1, 1, 1};
  float gravityModifier = 0;  // times 9.81 downwards
  int maxParticles = 1000;
  // Emission.
  float rateOverTime = 10;  // particles per second of a pass
  std::vector<ParticleBurst> bursts;
  // Shape: particles start on a sphere or hemisphere (upper, +y) of `radius`, moving outwards;
  // or at the centre of a cone of half-angle `angle` degrees around +y.
  ParticleShape shape = ParticleShape::Sphere;
  float radius = 0.5f;
  float angle = 25;
  // Colour over lifetime (used when enabled).
  bool colorOverLifetimeEnabled = false;
  Gradient colorOverLifetime;
  std::shared_ptr<const Material> material;
  // 0 draws a seed from the object's handle, so that copies of one effect differ.
  uint32_t seed = 0;

 protected:
  void OnEnable() override;
  void OnUpdate() override;

 private:
  void Emit(int count);
  void SpawnOne();

  std::vector<Particle> particles_;
  Random random_;
  bool seeded_ = false;
  bool playing_ = false;
  float passTime_ = 0;
  float emitDebt_ = 0;    // fractional particles owed by the rate
  size_t nextBurst_ = 0;  // index into the bursts sorted by time
  std::vector<ParticleBurst> sortedBursts_;
};

}  // namespace engine
