// The burst effect of a balloon: two particle effects sized by the balloon and tinted with the
// burst colour. The template's self-removal component takes the object away once it has died out.
#pragma once

#include <glm/glm.hpp>
#include <string_view>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"

namespace engine {
class ParticleSystem;
}

namespace game {

class TargetExplosionParticle : public engine::Component {
 public:
  // The effect's scale stays within these, however small or large the balloon.
  static constexpr float kMinScale = 1.0f;
  static constexpr float kMaxScale = 3.0f;

  // Sizes the effect by the length of `scale` (clamped), places it just beyond `position` along
  // +z and gives both effects `color` as their start colour.
  void Draw(const glm::vec3& scale, const glm::vec3& position, const glm::vec4& color);

  // Designer-set.
  engine::Ref<engine::ParticleSystem> mainParticle;
  engine::Ref<engine::ParticleSystem> subParticle;
};

}  // namespace game
