// A rigid body: gives its object (and the colliders at or below it without a body of their own)
// mass, velocity and gravity, or makes it kinematic, following its transform.
#pragma once

#include <cstdint>
#include <glm/glm.hpp>

#include "engine/core/Component.h"

namespace engine {

class PhysicsWorld;
namespace physics_detail {
struct BodyNode;
}

enum class ForceMode {
  kForce,           // newtons, over the next step
  kAcceleration,    // metres per second squared, over the next step, whatever the mass
  kImpulse,         // newton seconds, at once
  kVelocityChange,  // metres per second, at once, whatever the mass
};

// The body's world position and rotation follow the simulation after each step; setting the
// object's transform moves (teleports) a dynamic body and drives a kinematic one, whose velocity
// then comes from its motion. Settings may change at any time, also from a contact callback;
// structural ones (kinematic, mass) take effect at the next step. Destroying or disabling the
// component turns its colliders into static ones (or hands them to a body further up).
class RigidBody : public Component {
 public:
  // Axes held still, in world axes.
  enum Constraint : uint32_t {
    kFreezeNone = 0,
    kFreezePositionX = 1u << 0,
    kFreezePositionY = 1u << 1,
    kFreezePositionZ = 1u << 2,
    kFreezeRotationX = 1u << 3,
    kFreezeRotationY = 1u << 4,
    kFreezeRotationZ = 1u << 5,
    kFreezePosition = kFreezePositionX | kFreezePositionY | kFreezePositionZ,
    kFreezeRotation = kFreezeRotationX | kFreezeRotationY | kFreezeRotationZ,
    kFreezeAll = kFreezePosition | kFreezeRotation,
  };

  float GetMass() const { return mass_; }
  void SetMass(float mass);
  // Fraction of the velocity lost per second, 0 to 1.
  float GetDrag() const { return drag_; }
  void SetDrag(float drag);
  float GetAngularDrag() const { return angularDrag_; }
  void SetAngularDrag(float drag);
  bool IsKinematic() const { return kinematic_; }
  void SetKinematic(bool kinematic);
  bool UsesGravity() const { return useGravity_; }
  void SetUseGravity(bool use);
  uint32_t GetConstraints() const { return constraints_; }
  // Also zeroes the velocity along newly frozen axes.
  void SetConstraints(uint32_t constraints);
  // A continuous body is swept from where it was to where it is after each step, so that it
  // meets every trigger and collider it passed (thin, fast things such as a dart), and its
  // solid shapes use the simulation's own motion clamping against solids.
  bool IsContinuous() const { return continuous_; }
  void SetContinuous(bool continuous);
  // A body allowed to sleep stops being simulated once it rests; otherwise it is kept awake.
  bool IsSleepingAllowed() const { return sleepingAllowed_; }
  void SetSleepingAllowed(bool allowed);

  glm::vec3 GetVelocity() const;
  void SetVelocity(const glm::vec3& velocity);
  // Radians per second, world axes.
  glm::vec3 GetAngularVelocity() const;
  void SetAngularVelocity(const glm::vec3& velocity);
  // Kinematic bodies ignore forces. On a body outside the world (disabled) only the at-once
  // modes change the velocity it will start with.
  void AddForce(const glm::vec3& force, ForceMode mode = ForceMode::kForce);
  void AddTorque(const glm::vec3& torque, ForceMode mode = ForceMode::kForce);

  void Sleep();
  void WakeUp();
  bool IsSleeping() const;

 protected:
  void OnEnable() override;

 private:
  friend class PhysicsWorld;
  void ApplySettings();
  void Rebuild();

  float mass_ = 1.0f;
  float drag_ = 0.0f;
  float angularDrag_ = 0.05f;
  bool kinematic_ = false;
  bool useGravity_ = true;
  bool continuous_ = false;
  bool sleepingAllowed_ = true;
  uint32_t constraints_ = kFreezeNone;
  glm::vec3 velocity_{0};  // kept while the body is outside the world
  glm::vec3 angularVelocity_{0};
  physics_detail::BodyNode* node_ = nullptr;
};

}  // namespace engine
