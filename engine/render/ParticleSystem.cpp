/*
 * Simulates one particle effect. Each update ages and moves the living particles, then, while
 * playing, advances the emission clock and spawns the bursts and the steady rate that fall due.
 * Play() rewinds that clock and Stop() only ends emission, so particles already out live on and
 * IsAlive() holds until the last has aged away. Positions and velocities are in world space:
 * moving the object later does not drag its particles along.
 */
#include "engine/render/ParticleSystem.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Object.h"
#include "engine/core/Scene.h"

namespace engine {

namespace {

constexpr float kGravity = 9.81f;
constexpr float kTwoPi = 6.28318530718f;

template <class Key>
void SortByTime(std::vector<Key>& keys) {
  // Stable, so keys at the same time keep their given order: two colours at 0.5 make a hard step
  // from the first to the second.
  std::stable_sort(keys.begin(), keys.end(),
                   [](const Key& a, const Key& b) { return a.time < b.time; });
}

// Linear interpolation through keys sorted by time, held flat beyond the ends.
template <class Key, class Value, class Get>
Value Interpolate(const std::vector<Key>& keys, float t, Value none, Get get) {
  if (keys.empty()) return none;
  if (t <= keys.front().time) return get(keys.front());
  if (t >= keys.back().time) return get(keys.back());
  for (size_t i = 1; i < keys.size(); ++i) {
    // The first key at or past t closes the segment: keys at 0.2 and 0.6 with t = 0.3 give f =
    // 0.25.
    if (t <= keys[i].time) {
      const Key& a = keys[i - 1];
      const Key& b = keys[i];
      const float span = b.time - a.time;
      const float f = span > 0 ? (t - a.time) / span : 1.0f;
      return glm::mix(get(a), get(b), f);
    }
  }
  // Reached when t is NaN, which fails the comparisons above.
  return get(keys.back());
}

}  // namespace

Gradient::Gradient(std::vector<GradientColorKey> colors, std::vector<GradientAlphaKey> alphas) {
  SetColorKeys(std::move(colors));
  SetAlphaKeys(std::move(alphas));
}

void Gradient::SetColorKeys(std::vector<GradientColorKey> keys) {
  SortByTime(keys);
  colors_ = std::move(keys);
}

void Gradient::SetAlphaKeys(std::vector<GradientAlphaKey> keys) {
  SortByTime(keys);
  alphas_ = std::move(keys);
}

glm::vec4 Gradient::Evaluate(float t) const {
  const glm::vec3 rgb =
      Interpolate(colors_, t, glm::vec3(1), [](const GradientColorKey& k) { return k.color; });
  const float a = Interpolate(alphas_, t, 1.0f, [](const GradientAlphaKey& k) { return k.alpha; });
  return {rgb, a};
}

void ParticleSystem::Play() {
  if (!seeded_) {
    const HandleId id = GetHandleId();
    // Seeded on the first play only, so a replay continues the random sequence instead of
    // repeating it. A seed of 0 takes one from the handle, so that effects differ.
    random_.Seed(seed != 0 ? seed
                           : (uint64_t{id.index} << 32) ^ id.generation ^ 0x9e3779b97f4a7c15ull);
    seeded_ = true;
  }
  playing_ = true;
  passTime_ = 0;
  emitDebt_ = 0;
  // A sorted copy: edits to `bursts` wait for the next Play(), and the designer's order stays as
  // it was.
  sortedBursts_ = bursts;
  SortByTime(sortedBursts_);
  nextBurst_ = 0;
}

void ParticleSystem::Stop() {
  playing_ = false;
}

bool ParticleSystem::IsAlive(bool withChildren) const {
  if (playing_ || !particles_.empty()) return true;
  if (!withChildren) return false;
  for (const Object* child : GetObject().GetChildren()) {
    if (child->IsDestroyed()) continue;
    std::vector<ParticleSystem*> below;
    child->GetComponentsInChildren(below);
    for (const ParticleSystem* effect : below)
      if (effect->IsAlive(false)) return true;
  }
  return false;
}

glm::vec4 ParticleSystem::ColorOf(const Particle& particle) const {
  if (!colorOverLifetimeEnabled) return particle.startColor;
  const float t = particle.lifetime > 0 ? particle.age / particle.lifetime : 1.0f;
  return particle.startColor * colorOverLifetime.Evaluate(t);
}

void ParticleSystem::Simulate(float seconds) {
  // Also turns away NaN, which would spread into each age and position.
  if (!(seconds > 0)) return;
  for (Particle& p : particles_) p.age += seconds;
  std::erase_if(particles_, [](const Particle& p) { return p.age >= p.lifetime; });
  const glm::vec3 fall(0, -kGravity * gravityModifier * seconds, 0);
  for (Particle& p : particles_) {
    // Velocity changes before position: from rest, 0.1 s at gravityModifier 1 gives -0.981 and a
    // drop of 0.0981. Particles spawned below first move in the next step.
    p.velocity += fall;
    p.position += p.velocity * seconds;
  }
  if (!playing_) return;

  float from = passTime_;
  passTime_ += seconds;
  while (true) {
    // Each turn covers the step's share of one cycle. With duration 1, a step of 0.3 from 0.9
    // emits for 0.9 to 1, wraps, then emits for 0 to 0.2, so a long frame skips no burst.
    const float to = std::min(passTime_, duration);
    while (nextBurst_ < sortedBursts_.size() && sortedBursts_[nextBurst_].time <= to)
      Emit(sortedBursts_[nextBurst_++].count);
    emitDebt_ += rateOverTime * std::max(0.0f, to - from);
    const float whole = std::floor(emitDebt_);
    // The fraction carries over: a rate of 10 at 0.016 s adds 0.16 a step, so the seventh step
    // emits one and keeps 0.12.
    emitDebt_ -= whole;
    // Capped while still a float, since a huge value would not fit an int; the excess is dropped,
    // not owed.
    Emit(static_cast<int>(std::min(whole, static_cast<float>(maxParticles))));
    if (passTime_ < duration) break;
    // A duration of zero must end here even when looping, as subtracting it would never finish the
    // loop.
    if (!looping || !(duration > 0)) {
      playing_ = false;
      passTime_ = std::max(0.0f, duration);
      break;
    }
    passTime_ -= duration;
    from = 0;
    nextBurst_ = 0;
  }
}

void ParticleSystem::Emit(int count) {
  // The size is tested again each time because SpawnOne() may add nothing.
  for (int i = 0; i < count && static_cast<int>(particles_.size()) < maxParticles; ++i) SpawnOne();
}

void ParticleSystem::SpawnOne() {
  const Object& object = GetObject();
  const glm::vec3 worldScale = glm::abs(object.GetWorldScale());
  // One factor for size, speed and radius: a scale of (1, -3, 2) counts as 3.
  const float scale = std::max({worldScale.x, worldScale.y, worldScale.z});
  const float lifetime = startLifetime.Sample(random_);
  if (!(lifetime > 0)) return;

  glm::vec3 direction;
  float fromCentre = radius;
  if (shape == ParticleShape::Cone) {
    const float half = glm::radians(std::clamp(angle, 0.0f, 180.0f));
    // Drawn evenly in the cosine, not the angle, which would crowd the axis. `angle` is measured
    // from the axis: 60 draws from 0.5 to 1.
    const float cosTheta = random_.Range(std::cos(half), 1.0f);
    const float sinTheta = std::sqrt(std::max(0.0f, 1 - cosTheta * cosTheta));
    const float phi = random_.Range(0.0f, kTwoPi);
    direction = {sinTheta * std::cos(phi), cosTheta, sinTheta * std::sin(phi)};
    fromCentre = 0;
  } else {
    // Even steps in height cover equal areas of a sphere, so directions do not bunch at the poles.
    const float z = random_.Range(-1.0f, 1.0f);
    const float phi = random_.Range(0.0f, kTwoPi);
    const float r = std::sqrt(std::max(0.0f, 1 - z * z));
    direction = {r * std::cos(phi), z, r * std::sin(phi)};
    if (shape == ParticleShape::Hemisphere) direction.y = std::abs(direction.y);
  }
  // Turned only after the shape is made, so cone and hemisphere open along the object's own up
  // axis.
  direction = object.GetWorldRotation() * direction;

  Particle p;
  p.position = object.GetWorldPosition() + direction * fromCentre * scale;
  p.velocity = direction * startSpeed.Sample(random_) * scale;
  p.size = startSize.Sample(random_) * scale;
  p.startColor = startColor;
  p.lifetime = lifetime;
  particles_.push_back(p);
}

void ParticleSystem::OnEnable() {
  if (playOnAwake) Play();
}

void ParticleSystem::OnUpdate() {
  Simulate(GetScene().Time().deltaTime);
}

}  // namespace engine
