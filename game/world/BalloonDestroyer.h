// The growing trigger of a blast: from nothing to its full size over 0.7 s, it bursts every
// balloon (layer 11) and pushes every obstacle (layer 15) that enters it, each once, then removes
// its own object. Its collider must be a trigger with a kinematic body, so that it also meets
// obstacles without a body of their own.
#pragma once

#include <glm/glm.hpp>
#include <string_view>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/tween/Tween.h"

namespace engine {
class Collider;
}

namespace game {

class BalloonDestroyer : public engine::Component {
 public:
  static constexpr float kGrowSeconds = 0.7f;

  // Grows the trigger to `scale` (its local scale) with a quartic ease-out.
  void DoDestroy(const glm::vec3& scale);

  // Designer-set.
  engine::Ref<engine::Collider> _collider;

 protected:
  // Runs after the physics step that found the contact: bursting and pushing here is safe (see
  // PhysicsWorld).
  void OnTriggerEnter(const engine::Contact& contact) override;

 private:
  engine::Tween _growTween;
};

}  // namespace game
