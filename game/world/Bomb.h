// The blast of a bomb balloon, a destroyed tank or a crashed aeroplane: the visible blast effect
// sized by what exploded, a growing trigger that bursts balloons and pushes obstacles, and the
// explosion sound. The template's self-removal component takes the object away afterwards.
#pragma once

#include <glm/glm.hpp>
#include <string_view>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/di/Required.h"

namespace game {

class AudioHandler;
class BalloonDestroyer;

class Bomb : public engine::Component {
 public:
  void Inject(engine::Container& container) override;

  // `scale` is the world scale of what exploded, `position` where it was.
  void ExplosionBomb(const glm::vec3& scale, const glm::vec3& position);

  // Designer-set.
  engine::Ref<BalloonDestroyer> _destroyer;
  engine::Ref<engine::Object> _explosionParticle;

 private:
  engine::Required<AudioHandler> _audio;
};

}  // namespace game
