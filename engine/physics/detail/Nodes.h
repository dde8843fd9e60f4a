// Internal to engine/physics: what the physics world keeps per body and per collider, and the
// Bullet objects they own. Not for game code.
#pragma once

#include <btBulletDynamicsCommon.h>

#include <array>
#include <cstdint>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <memory>
#include <vector>

#include "engine/physics/Collider.h"

namespace engine {
class Object;
class RigidBody;
}  // namespace engine

namespace engine::physics_detail {

// Settings every node of one world reads.
struct WorldShared {
  std::array<uint32_t, 32> layerMasks;  // per layer, the layers it meets
  btVector3 gravity{0, -9.81f, 0};
};

inline uint32_t LayerBit(int layer) {
  return layer >= 0 && layer < 32 ? 1u << layer : 0u;
}
inline uint32_t LayerMask(const WorldShared& shared, int layer) {
  return layer >= 0 && layer < 32 ? shared.layerMasks[static_cast<size_t>(layer)] : 0u;
}
inline bool LayersMeet(const WorldShared& shared, int a, int b) {
  return (LayerMask(shared, a) & LayerBit(b)) != 0;
}

inline btVector3 ToBt(const glm::vec3& v) {
  return {v.x, v.y, v.z};
}
inline glm::vec3 ToGlm(const btVector3& v) {
  return {v.x(), v.y(), v.z()};
}
inline btQuaternion ToBt(const glm::quat& q) {
  return {q.x, q.y, q.z, q.w};
}
inline glm::quat ToGlm(const btQuaternion& q) {
  return {q.w(), q.x(), q.y(), q.z()};
}

struct BodyNode;

// What a Bullet collision object's user pointer leads to: a body (its compound of solid
// colliders) or a collider with a collision object of its own (static colliders and the triggers
// of a body).
struct Node {
  enum class Kind { kBody, kCollider };
  explicit Node(Kind k) : kind(k) {}
  Kind kind;
  bool dead = false;         // left the world; ignored until it is removed
  uint32_t layerBits = 0;    // layers of the colliders this collision object carries
  uint32_t meetMask = 0;     // layers any of them meets
  BodyNode* body = nullptr;  // the body it moves with (itself for a body); nullptr when static
};

struct ColliderNode : Node {
  ColliderNode() : Node(Kind::kCollider) {}
  Collider* collider = nullptr;
  Object* object = nullptr;
  const WorldShared* shared = nullptr;
  uint32_t serial = 0;
  ColliderShape::Kind kind = ColliderShape::Kind::kSphere;
  std::unique_ptr<btConvexShape> shape;
  std::unique_ptr<btCollisionObject> own;  // static colliders and a body's triggers
  bool ownInWorld = false;
  bool placed = false;
  bool isTrigger = false;
  int layer = 0;
  int childIndex = -1;  // index in the body's compound for solid members
  // Size cache: the shape is resized when the world scale or the shape settings change.
  glm::vec3 scale{-1};
  uint32_t shapeVersion = ~0u;
  bool collapsed = false;  // scaled to (almost) nothing
  float minExtent = 0;     // smallest half size, for continuous sweeps
  glm::vec3 center{0};     // the collider's centre, unscaled, as last read
  // Pose: relative to the body for members, in the world for statics.
  glm::vec3 position{0};
  glm::quat rotation{1, 0, 0, 0};
  btTransform local = btTransform::getIdentity();  // members: pose relative to the body
  bool poseKnown = false;
  bool resized = false;         // body triggers: pose or size changed since their bounds were set
  uint64_t awakeUntilStep = 0;  // statics: kept active through this step after a change
};

struct BodyNode : Node {
  BodyNode() : Node(Kind::kBody) { body = this; }
  RigidBody* rigidBody = nullptr;
  Object* object = nullptr;
  const WorldShared* shared = nullptr;
  uint32_t serial = 0;
  std::unique_ptr<btRigidBody> rb;
  std::unique_ptr<btCompoundShape> compound;
  std::unique_ptr<btEmptyShape> empty;
  std::vector<ColliderNode*> members;   // colliders that move with this body
  std::vector<ColliderNode*> children;  // solid members by compound child index
  bool inWorld = false;
  bool dirty = true;  // membership or structural settings changed: rebuild before the step
  bool kinematic = false;
  // The object's world pose as last exchanged with the simulation.
  glm::vec3 position{0};
  glm::quat rotation{1, 0, 0, 0};
  btTransform before = btTransform::getIdentity();  // at the start of the current step
  btVector3 velocityBefore{0, 0, 0};
};

}  // namespace engine::physics_detail
