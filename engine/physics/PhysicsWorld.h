// The scene's rigid-body simulation on Bullet: one step per fixed step, layer filtering, trigger
// and collision enter callbacks, and ray casts.
#pragma once

#include <cstdint>
#include <glm/glm.hpp>
#include <memory>
#include <optional>

#include "engine/core/Handle.h"
#include "engine/core/Scene.h"

namespace engine {

class Collider;
class RigidBody;

struct RaycastHit {
  glm::vec3 point{0};
  glm::vec3 normal{0};
  float distance = 0;
  Object* object = nullptr;  // valid until the end of the frame; keep `objectRef` beyond
  Ref<Object> objectRef;
  Collider* collider = nullptr;
};

enum class TriggerQuery { kInclude, kIgnore };

// Owned by its scene (a SceneSystem); reach it with PhysicsWorld::Of(scene). Colliders and bodies
// join it while they are active and enabled, and leave it the moment they are disabled, their
// object is deactivated or destroyed: from then on they take part in no contact and no ray cast.
//
// Contacts: after each step the touching pairs (contact points at distance <= 0; a pair already
// touching stays so within a small hysteresis) are compared with the previous step's. Each new
// pair raises OnTriggerEnter when either collider is a trigger, else OnCollisionEnter when at
// least one side is a dynamic body, on every enabled component of both colliders' own objects.
// Static colliders never meet each other. A moving or growing static trigger still meets resting
// (sleeping) bodies; a moving static solid does not push them: give moving solids a kinematic body.
//
// Callbacks never run while the world steps: the step keeps its new pairs, each side's Contact
// taken as the step left them, and hands them out from OnAfterFixedStep, which the scene calls
// after each step and before the next one of the same frame (not once after all of a frame's
// steps: what a hook stops or removes takes no part in the later steps, so a slow frame of
// several steps plays as that many frames of one would). The order is fixed, whatever order
// the simulation found the pairs in: first the pairs touching at the step's end, by their pair of
// ids (each collider numbered as it joins the world; by the lower number, then the higher); then
// the pairs a continuous body's sweep found on its way through the step, body by body in the
// order the bodies joined, nearest first. Of each pair, the collider that joined first hears
// first. The callbacks may do anything a frame hook may, ray casts included (they see every
// change made so far). What they destroy or deactivate is ignored at once (no further contacts of
// that step) and leaves the simulation after the callbacks; what they create or change
// (kinematic, parent) joins at the next step.
class PhysicsWorld : public SceneSystem {
 public:
  static constexpr int kLayerCount = 32;
  static constexpr uint32_t kAllLayers = 0xffffffffu;

  // The scene's world, added on first use. Add it at scene set-up if anything may first need it
  // while the scene runs its systems.
  static PhysicsWorld& Of(Scene& scene);

  PhysicsWorld();
  ~PhysicsWorld() override;

  void SetGravity(const glm::vec3& gravity);
  glm::vec3 GetGravity() const;

  // Whether colliders on layers a and b meet (both ways). All pairs meet by default. Objects on a
  // layer outside 0..31 meet nothing.
  void SetLayerCollision(int a, int b, bool collide);
  bool GetLayerCollision(int a, int b) const;

  // The nearest collider hit by the ray from `origin` along `direction` within `maxDistance`,
  // among colliders whose object's layer bit is set in `layerMask`. Triggers count unless asked
  // not to. A ray starting inside a collider does not hit that collider. Sees every change made
  // to transforms and colliders so far (from a contact callback too).
  std::optional<RaycastHit> Raycast(const glm::vec3& origin, const glm::vec3& direction,
                                    float maxDistance, uint32_t layerMask = kAllLayers,
                                    TriggerQuery triggers = TriggerQuery::kInclude);

  // Pushes every object's transform and scale into the simulation now (the step and Raycast do
  // it themselves).
  void SyncTransforms();

  // Number of bodies and colliders taking part (for tests and measurements).
  size_t BodyCount() const;
  size_t ColliderCount() const;

  void OnFixedStep(Scene& scene, float step) override;
  // The contact callbacks of the step just taken (see above).
  void OnAfterFixedStep(Scene& scene) override;
  void OnComponentEnabled(Component& component) override;
  // A destroyed collider or body was disabled first, so it has already left.
  void OnComponentDisabled(Component& component) override;

 private:
  struct Impl;

  void Register(Collider& collider);
  void Unregister(Collider& collider);
  void Register(RigidBody& body);
  void Unregister(RigidBody& body);

  std::unique_ptr<Impl> impl_;
};

}  // namespace engine
