#include "game/world/SpinObject.h"

#include <glm/gtc/quaternion.hpp>

#include "engine/core/Object.h"
#include "engine/core/Scene.h"

namespace game {

namespace {

// A value that names no axis (only a cast can make one) turns nothing.
bool AxisOf(RotateAxis axis, glm::vec3& out) {
  switch (axis) {
    case RotateAxis::X:
      out = {1, 0, 0};
      return true;
    case RotateAxis::Y:
      out = {0, 1, 0};
      return true;
    case RotateAxis::Z:
      out = {0, 0, 1};
      return true;
  }
  return false;
}

}  // namespace

void SpinObject::OnUpdate() {
  glm::vec3 axis;
  if (!AxisOf(_rotateAxis, axis)) return;
  const float degrees = _rotateSpeed * GetScene().Time().deltaTime;
  engine::Object& object = GetObject();
  // Turning after the current rotation turns about the object's own axis.
  object.SetLocalRotation(object.GetLocalRotation() * glm::angleAxis(glm::radians(degrees), axis));
}

}  // namespace game
