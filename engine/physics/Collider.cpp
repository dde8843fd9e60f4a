#include "engine/physics/Collider.h"

#include <algorithm>

#include "engine/core/Object.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RigidBody.h"

namespace engine {

void Collider::SetCenter(const glm::vec3& center) {
  center_ = center;
  ShapeChanged();
}

RigidBody* Collider::GetAttachedBody() const {
  for (const Object* o = &GetObject(); o; o = o->GetParent())
    if (auto* body = o->GetComponent<RigidBody>(); body && body->IsActiveAndEnabled()) return body;
  return nullptr;
}

void Collider::OnEnable() {
  // The world takes the collider in itself (it hears of every enabled component); this only
  // makes sure there is a world, so that a scene without one gets it with its first collider.
  PhysicsWorld::Of(GetScene());
}

void SphereCollider::SetRadius(float radius) {
  radius_ = std::max(radius, 0.0f);
  ShapeChanged();
}

ColliderShape SphereCollider::Describe() const {
  ColliderShape shape;
  shape.kind = ColliderShape::Kind::kSphere;
  shape.center = GetCenter();
  shape.radius = radius_;
  return shape;
}

void BoxCollider::SetSize(const glm::vec3& size) {
  size_ = glm::max(size, glm::vec3(0));
  ShapeChanged();
}

ColliderShape BoxCollider::Describe() const {
  ColliderShape shape;
  shape.kind = ColliderShape::Kind::kBox;
  shape.center = GetCenter();
  shape.size = size_;
  return shape;
}

void CapsuleCollider::SetRadius(float radius) {
  radius_ = std::max(radius, 0.0f);
  ShapeChanged();
}

void CapsuleCollider::SetHeight(float height) {
  height_ = std::max(height, 0.0f);
  ShapeChanged();
}

void CapsuleCollider::SetAxis(Axis axis) {
  axis_ = axis;
  ShapeChanged();
}

ColliderShape CapsuleCollider::Describe() const {
  ColliderShape shape;
  shape.kind = ColliderShape::Kind::kCapsule;
  shape.center = GetCenter();
  shape.radius = radius_;
  shape.height = height_;
  shape.axis = static_cast<int>(axis_);
  return shape;
}

}  // namespace engine
