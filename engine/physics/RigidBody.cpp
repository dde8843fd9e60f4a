/*
 * Keeps a body's settings and velocities in plain fields and mirrors them to the Bullet body while
 * one exists, so a setter also works before the body joins the world or after it leaves. Damping,
 * axis locks, gravity and sleeping are pushed at once through ApplySettings; mass, kinematic and
 * continuous mark the node for a rebuild before the next step. Velocity reads prefer Bullet's live
 * value and fall back to the stored one.
 */
#include "engine/physics/RigidBody.h"

#include <algorithm>

#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/detail/Nodes.h"

namespace engine {

using physics_detail::ToBt;
using physics_detail::ToGlm;

namespace {

// Gives 0 for a frozen axis and 1 for a free one, reading three consecutive bits from `firstBit`.
// With constraints 10 (position Y and rotation X), FreeLinear yields (1, 0, 1) and FreeAngular (0,
// 1, 1).
glm::vec3 FreeAxes(uint32_t constraints, uint32_t firstBit) {
  return {(constraints & firstBit) ? 0.0f : 1.0f, (constraints & (firstBit << 1)) ? 0.0f : 1.0f,
          (constraints & (firstBit << 2)) ? 0.0f : 1.0f};
}

glm::vec3 FreeLinear(uint32_t constraints) {
  return FreeAxes(constraints, RigidBody::kFreezePositionX);
}
glm::vec3 FreeAngular(uint32_t constraints) {
  return FreeAxes(constraints, RigidBody::kFreezeRotationX);
}

}  // namespace

void RigidBody::OnEnable() {
  PhysicsWorld::Of(GetScene());  // as Collider::OnEnable: the world takes the body in itself
}

// Without a node there is nothing to mark: a new one starts dirty.
void RigidBody::Rebuild() {
  if (node_) node_->dirty = true;
}

void RigidBody::ApplySettings() {
  if (!node_ || !node_->rb) return;
  btRigidBody& rb = *node_->rb;
  rb.setDamping(drag_, angularDrag_);
  rb.setLinearFactor(ToBt(FreeLinear(constraints_)));
  rb.setAngularFactor(ToBt(FreeAngular(constraints_)));
  // The factors only limit later changes, so motion already under way on a frozen axis has to be
  // multiplied out here.
  rb.setLinearVelocity(rb.getLinearVelocity() * rb.getLinearFactor());
  rb.setAngularVelocity(rb.getAngularVelocity() * rb.getAngularFactor());
  // Keeps Bullet from overwriting the body's own gravity with the world's when it is added.
  rb.setFlags(rb.getFlags() | BT_DISABLE_WORLD_GRAVITY);
  rb.setGravity(useGravity_ && !kinematic_ ? node_->shared->gravity : btVector3(0, 0, 0));
  // The forced call is needed because setActivationState refuses to leave DISABLE_DEACTIVATION. A
  // body in any other state is left alone, so changing a setting does not wake a sleeper.
  if (kinematic_ || !sleepingAllowed_) {
    rb.forceActivationState(DISABLE_DEACTIVATION);
  } else if (rb.getActivationState() == DISABLE_DEACTIVATION) {
    rb.forceActivationState(ACTIVE_TAG);
    rb.setDeactivationTime(0);
  }
}

void RigidBody::SetMass(float mass) {
  // The floor keeps the division by mass in AddForce finite, and Bullet treats zero mass as
  // static.
  mass_ = std::max(mass, 1e-6f);
  Rebuild();
}

void RigidBody::SetDrag(float drag) {
  drag_ = std::clamp(drag, 0.0f, 1.0f);
  ApplySettings();
}

void RigidBody::SetAngularDrag(float drag) {
  angularDrag_ = std::clamp(drag, 0.0f, 1.0f);
  ApplySettings();
}

void RigidBody::SetKinematic(bool kinematic) {
  if (kinematic_ == kinematic) return;
  kinematic_ = kinematic;
  Rebuild();
  ApplySettings();
}

void RigidBody::SetUseGravity(bool use) {
  useGravity_ = use;
  ApplySettings();
  // A sleeping body would otherwise hang in place after gravity is turned on.
  WakeUp();
}

void RigidBody::SetConstraints(uint32_t constraints) {
  constraints_ = constraints & kFreezeAll;
  velocity_ *= FreeLinear(constraints_);
  angularVelocity_ *= FreeAngular(constraints_);
  ApplySettings();
}

void RigidBody::SetContinuous(bool continuous) {
  continuous_ = continuous;
  Rebuild();
}

void RigidBody::SetSleepingAllowed(bool allowed) {
  sleepingAllowed_ = allowed;
  ApplySettings();
}

glm::vec3 RigidBody::GetVelocity() const {
  return node_ && node_->rb ? ToGlm(node_->rb->getLinearVelocity()) : velocity_;
}

void RigidBody::SetVelocity(const glm::vec3& velocity) {
  velocity_ = velocity * FreeLinear(constraints_);
  if (!node_ || !node_->rb || kinematic_) return;
  node_->rb->setLinearVelocity(ToBt(velocity_));
  node_->rb->activate(true);
}

glm::vec3 RigidBody::GetAngularVelocity() const {
  return node_ && node_->rb ? ToGlm(node_->rb->getAngularVelocity()) : angularVelocity_;
}

void RigidBody::SetAngularVelocity(const glm::vec3& velocity) {
  angularVelocity_ = velocity * FreeAngular(constraints_);
  if (!node_ || !node_->rb || kinematic_) return;
  node_->rb->setAngularVelocity(ToBt(angularVelocity_));
  node_->rb->activate(true);
}

void RigidBody::AddForce(const glm::vec3& force, ForceMode mode) {
  if (kinematic_) return;
  switch (mode) {
    case ForceMode::kForce:
      if (node_ && node_->rb) node_->rb->applyCentralForce(ToBt(force));
      break;
    case ForceMode::kAcceleration:
      if (node_ && node_->rb) node_->rb->applyCentralForce(ToBt(force * mass_));
      break;
    case ForceMode::kImpulse:
      // An impulse of 6 on mass 2 adds 3 m/s. SetVelocity drops frozen axes and wakes the body,
      // hence the early return.
      SetVelocity(GetVelocity() + force / mass_);
      return;
    case ForceMode::kVelocityChange:
      SetVelocity(GetVelocity() + force);
      return;
  }
  if (node_ && node_->rb) node_->rb->activate(true);
}

void RigidBody::AddTorque(const glm::vec3& torque, ForceMode mode) {
  if (kinematic_) return;
  btRigidBody* rb = node_ ? node_->rb.get() : nullptr;
  switch (mode) {
    case ForceMode::kForce:
      if (rb) rb->applyTorque(ToBt(torque));
      break;
    case ForceMode::kAcceleration:
      if (rb) {
        // Torque = world inertia × angular acceleration, through the body's own axes.
        const btMatrix3x3& basis = rb->getWorldTransform().getBasis();
        // With local inertia (1, 2, 3) and the body turned 90° about Z, an acceleration of 1 about
        // world X becomes (0, -1, 0) locally, (0, -2, 0) after scaling, and a torque of 2 about
        // world X.
        rb->applyTorque(basis * ((basis.transpose() * ToBt(torque)) * rb->getLocalInertia()));
      }
      break;
    case ForceMode::kImpulse:
      if (rb) {
        rb->applyTorqueImpulse(ToBt(torque));
      } else {
        angularVelocity_ += torque / mass_;  // no inertia known yet: a rough start
      }
      break;
    case ForceMode::kVelocityChange:
      SetAngularVelocity(GetAngularVelocity() + torque);
      return;
  }
  if (rb) rb->activate(true);
}

void RigidBody::Sleep() {
  if (node_ && node_->rb && sleepingAllowed_ && !kinematic_)
    node_->rb->setActivationState(ISLAND_SLEEPING);
}

void RigidBody::WakeUp() {
  if (node_ && node_->rb) node_->rb->activate(true);
}

// False outside the world, and also for a body that is resting but not yet put to sleep.
bool RigidBody::IsSleeping() const {
  return node_ && node_->rb && node_->rb->getActivationState() == ISLAND_SLEEPING;
}

}  // namespace engine
