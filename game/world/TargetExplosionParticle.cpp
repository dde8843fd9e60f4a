/*
 * Applies one balloon's size, place and colour to the burst effect in a single call.
 */
#include "game/world/TargetExplosionParticle.h"

#include <algorithm>

#include "engine/core/Object.h"
#include "engine/render/ParticleSystem.h"

namespace game {

void TargetExplosionParticle::Draw(const glm::vec3& scale, const glm::vec3& position,
                                   const glm::vec4& color) {
  // A scale of 0.6 on each axis has length about 1.04 and passes; 0.3 gives 0.52, raised to 1.
  const float m = std::clamp(glm::length(scale), kMinScale, kMaxScale);
  GetObject().SetLocalScale(glm::vec3(m));
  GetObject().SetWorldPosition(position + glm::vec3(0, 0, 0.3f));
  if (engine::ParticleSystem* main = mainParticle.Get()) main->startColor = color;
  if (engine::ParticleSystem* sub = subParticle.Get()) sub->startColor = color;
}

}  // namespace game
