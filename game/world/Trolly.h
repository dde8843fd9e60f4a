// A carrier (trolly, tank or aeroplane): an obstacle that glides onto a random route shortly
// after it appears and rides it. A hit stops a trolly, whose seated balloon stays and can still
// be shot; a tank runs out of hit points, explodes and is flung; an aeroplane runs out, falls and
// explodes when it lands on the playfield or a balloon. The object also carries a NonTarget.
#pragma once

#include <cstdint>
#include <glm/glm.hpp>
#include <memory>
#include <string_view>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/di/Required.h"
#include "engine/render/Material.h"
#include "engine/tween/Tween.h"
#include "game/world/TrollyTypes.h"

namespace engine {
class Collider;
class MeshRenderer;
class RigidBody;
}  // namespace engine

namespace game {

class ResourceManager;
class SpinObject;
class Target;

class Trolly : public engine::Component {
 public:
  // The route starts this long after the carrier becomes enabled; the glide onto it takes 2 s.
  static constexpr float kStartDelay = 0.1f;
  static constexpr float kGlideSeconds = 2.0f;
  // A thrown carrier's velocity change: away from the blast horizontally, and this much upwards.
  static constexpr float kThrowPower = 30.0f;
  // A downed aeroplane glides on along its nose at this speed.
  static constexpr float kFallForward = 5.0f;
  // A carrier's blast is this much larger than the carrier.
  static constexpr float kBlastScale = 1.2f;

  std::string_view TypeName() const override { return "Trolly"; }
  void Inject(engine::Container& container) override;

  TrollyTypes Type() const { return _type; }
  // The route has started, or may no longer start (the carrier was stopped first).
  bool IsFirstMoved() const { return _isFirstMoved; }
  Target* CarriedTarget() const { return _target.Get(); }
  // Still gliding from where it appeared onto its route.
  bool IsGliding() const { return _startPosMovetweener.IsActive(); }

  // Seats `target` on the carrier (the stage generator, for trollies): the carrier takes the
  // balloon's scale and the balloon rides on the seat without a body of its own.
  void SetTarget(Target& target);
  // Leaves the route where it is: the carrier goes back under its stage, the route goes on alone.
  void StopMove();
  // A dart's first contact with the carrier.
  void OnDartEnter();
  // A blast centred at `from` reached the carrier.
  void OnExplosion(const glm::vec3& from);
  // The roller passed over the carrier: it stops taking part in the physics and shrinks away.
  void OnDisappear();
  // The stage is going: removes the carrier.
  void DestroyTrolly();

  // Designer-set.
  engine::Ref<engine::RigidBody> _rigidbody;  // kinematic while riding a route
  engine::Ref<engine::Collider> _collider;    // the solid collider on the carrier's own object
  engine::Ref<engine::Object> _targetParent;  // the seat of a carried balloon
  TrollyTypes _type = TrollyTypes::trolly;
  engine::Ref<engine::MeshRenderer> _meshRenderer;  // the body, wrecked with `_deadMaterial`
  int32_t _hp = 0;  // a tank or aeroplane explodes or falls on the hit that brings it to 0
  std::shared_ptr<const engine::Material> _deadMaterial;
  engine::Ref<SpinObject> _spinObject;  // the propeller; may be empty

 protected:
  void OnEnable() override;
  // A downed aeroplane crashing.
  void OnCollisionEnter(const engine::Contact& contact) override;

 private:
  void StartMove();
  void OnDamagedTank();
  void OnDamagedPlane();
  void ThrowObject(const glm::vec3& from, float power);
  void Explode();

  engine::Required<ResourceManager> _resourceManager;
  bool _isFirstMoved = false;
  engine::Ref<Target> _target;
  engine::Tween _startPosMovetweener;
};

}  // namespace game
