// An obstacle or carrier (layer 15): catches darts, is pushed by blasts and goes with its stage.
#pragma once

#include <glm/glm.hpp>
#include <string_view>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"

namespace engine {
class RigidBody;
}

namespace game {

class NonTarget : public engine::Component {
 public:
  // Velocity change of a blast push, away from the blast and upwards.
  static constexpr float kBlastPush = 30.0f;

  // A blast centred at `from`: a velocity change of (n.x, 1, n.z) × 30, n the unit vector from
  // `from` to the obstacle (none when they coincide: straight up). Without a body, nothing.
  void OnExplosion(const glm::vec3& from);
  // Removes the obstacle (a carrier removes itself its own way).
  void DestroyNonTarget();

  // Designer-set; may be empty for fixed obstacles.
  engine::Ref<engine::RigidBody> _rigidbody;
};

}  // namespace game
