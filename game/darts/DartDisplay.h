// The physical, visible body of a dart: its rigid body, its trigger collider (which passes
// through what it touches and reports each contact to the dart), and the model that spins in
// flight.
#pragma once

#include <functional>
#include <glm/glm.hpp>
#include <string_view>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"

namespace engine {
class Collider;
class Object;
class RigidBody;
}  // namespace engine

namespace game {

class DartDisplay : public engine::Component {
 public:
  glm::vec3 Position() const;
  void Position(const glm::vec3& position);
  // Empty once the dart has landed (the body then only follows its parent).
  engine::RigidBody* Rigidbody() const { return _rigidbody.Get(); }
  glm::vec3 Foward() const;
  engine::Object* Rotater() const { return _dartModel.Get(); }

  // Called with the other collider of every trigger contact of the body, after the physics step
  // that found it: what it destroys is only marked.
  std::function<void(engine::Collider&)> onTriggerEnterCallback;

  // Designer-set (the template).
  engine::Ref<engine::RigidBody> _rigidbody;  // not kinematic, gravity off until the throw
  engine::Ref<engine::Object> _dartModel;

 protected:
  void OnTriggerEnter(const engine::Contact& contact) override;
};

}  // namespace game
