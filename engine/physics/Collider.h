// Collision shapes on scene objects: a sphere, a box and a capsule, each solid or a trigger.
// A collider moves with the nearest rigid body at or above its object, or is static without one.
#pragma once

#include <cstdint>
#include <glm/glm.hpp>

#include "engine/core/Component.h"

namespace engine {

class PhysicsWorld;
class RigidBody;
namespace physics_detail {
struct ColliderNode;
}

// A collider's shape before its object's world scale, in the object's local space.
struct ColliderShape {
  enum class Kind { kSphere, kBox, kCapsule };
  Kind kind = Kind::kSphere;
  glm::vec3 center{0};
  float radius = 0.5f;  // sphere, capsule
  glm::vec3 size{1};    // box: full edge lengths
  float height = 2.0f;  // capsule: end to end, caps included
  int axis = 1;         // capsule: 0 = x, 1 = y, 2 = z
};

// Base of the shape components. The physics world takes a collider in while it is active and
// enabled; the object's world scale, read every step, scales it (a sphere by the largest
// component, a capsule's radius by the larger of the two cross axes). A collider whose scaled
// size is next to nothing (zero scale) takes part in no contact and no ray cast.
// Triggers report contacts and push nothing. Two static colliders never meet: a trigger that
// must notice static things needs a rigid body (kinematic or dynamic) at or above it.
// Setting changes (trigger, size, centre, layer, parent) take effect at the next step or ray cast.
class Collider : public Component {
 public:
  bool IsTrigger() const { return isTrigger_; }
  void SetTrigger(bool trigger) { isTrigger_ = trigger; }
  const glm::vec3& GetCenter() const { return center_; }
  void SetCenter(const glm::vec3& center);

  virtual ColliderShape Describe() const = 0;
  // The enabled rigid body at or above this object that the collider moves with, if any.
  RigidBody* GetAttachedBody() const;
  // Bumped by every shape change, so that the world resizes the shape only when needed.
  uint32_t ShapeVersion() const { return shapeVersion_; }

 protected:
  void OnEnable() override;
  void ShapeChanged() { ++shapeVersion_; }

 private:
  friend class PhysicsWorld;
  bool isTrigger_ = false;
  glm::vec3 center_{0};
  uint32_t shapeVersion_ = 0;
  physics_detail::ColliderNode* node_ = nullptr;
};

class SphereCollider : public Collider {
 public:
  explicit SphereCollider(float radius = 0.5f) : radius_(radius) {}
  float GetRadius() const { return radius_; }
  void SetRadius(float radius);
  ColliderShape Describe() const override;

 private:
  float radius_;
};

class BoxCollider : public Collider {
 public:
  explicit BoxCollider(const glm::vec3& size = glm::vec3(1)) : size_(size) {}
  const glm::vec3& GetSize() const { return size_; }
  void SetSize(const glm::vec3& size);
  ColliderShape Describe() const override;

 private:
  glm::vec3 size_;
};

class CapsuleCollider : public Collider {
 public:
  enum class Axis { kX = 0, kY = 1, kZ = 2 };
  explicit CapsuleCollider(float radius = 0.5f, float height = 2.0f, Axis axis = Axis::kY)
      : radius_(radius), height_(height), axis_(axis) {}
  float GetRadius() const { return radius_; }
  void SetRadius(float radius);
  // End to end, caps included; a height below twice the radius gives a sphere.
  float GetHeight() const { return height_; }
  void SetHeight(float height);
  Axis GetAxis() const { return axis_; }
  void SetAxis(Axis axis);
  ColliderShape Describe() const override;

 private:
  float radius_;
  float height_;
  Axis axis_;
};

}  // namespace engine
