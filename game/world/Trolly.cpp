#include "game/world/Trolly.h"

#include "engine/core/Object.h"
#include "engine/core/Random.h"
#include "engine/core/Scene.h"
#include "engine/di/Container.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Contact.h"
#include "engine/physics/RigidBody.h"
#include "engine/render/MeshRenderer.h"
#include "engine/tween/ObjectTweens.h"
#include "game/core/SomeUtils.h"
#include "game/hub/ResourceManager.h"
#include "game/stages/Stage.h"
#include "game/world/Bomb.h"
#include "game/world/Hierarchy.h"
#include "game/world/Layers.h"
#include "game/world/SpinObject.h"
#include "game/world/Target.h"

namespace game {

void Trolly::Inject(engine::Container& container) {
  _resourceManager.Resolve(container);
}

void Trolly::OnEnable() {
  SomeUtils::timer(*this, kStartDelay, [this] { StartMove(); });
}

void Trolly::StartMove() {
  // Once per carrier, however often it is enabled again.
  if (_isFirstMoved) return;
  _isFirstMoved = true;
  if (engine::RigidBody* body = _rigidbody.Get()) body->SetKinematic(true);
  engine::Object& self = GetObject();
  // The stage places every carrier under itself first, and its route goes with the stage. A
  // carrier outside any stage has nowhere to put a route (it would outlive everything): it stays.
  Stage* stage = FindInAncestors<Stage>(self);
  if (!stage) return;
  engine::Object& route = _type == TrollyTypes::airPlane ? _resourceManager->GetRandomSkyMovePath()
                                                         : _resourceManager->GetRandomMovePath();
  route.SetParent(&stage->GetObject(), true);
  self.SetParent(&route, true);
  _startPosMovetweener = engine::DoLocalMove(self, glm::vec3(0), kGlideSeconds);
}

void Trolly::StopMove() {
  if (_startPosMovetweener.IsActive()) _startPosMovetweener.Kill();
  // Stopped before its route started, the carrier stays where it was stopped (or thrown to): the
  // pending start must not take it back onto a route.
  _isFirstMoved = true;
  engine::Object& self = GetObject();
  if (Stage* stage = FindInAncestors<Stage>(self)) self.SetParent(&stage->GetObject(), true);
}

void Trolly::SetTarget(Target& target) {
  _target = target;
  engine::Object& balloon = target.GetObject();
  GetObject().SetLocalScale(balloon.GetLocalScale());
  engine::Object* seat = _targetParent.Get();
  balloon.SetParent(seat ? seat : &GetObject(), true);
  balloon.SetLocalPosition(glm::vec3(0));
  target.SetOnTrolly();
}

void Trolly::OnDartEnter() {
  switch (_type) {
    case TrollyTypes::airPlane:
      OnDamagedPlane();
      break;
    case TrollyTypes::tank:
      OnDamagedTank();
      break;
    case TrollyTypes::trolly:
      StopMove();
      break;
  }
}

void Trolly::OnExplosion(const glm::vec3& from) {
  switch (_type) {
    case TrollyTypes::trolly:
      StopMove();
      ThrowObject(from, kThrowPower);
      break;
    case TrollyTypes::tank:
      OnDamagedTank();
      break;
    case TrollyTypes::airPlane:
      OnDamagedPlane();
      break;
  }
}

void Trolly::Explode() {
  engine::Object& self = GetObject();
  _resourceManager->Bomb().ExplosionBomb(self.GetLocalScale() * kBlastScale,
                                         self.GetWorldPosition());
}

void Trolly::OnDamagedTank() {
  // Only the hit that brings it to exactly 0 counts; hits beyond do nothing more.
  if (--_hp != 0) return;
  Explode();
  StopMove();
  const glm::vec3 at = GetObject().GetWorldPosition();
  engine::Random& random = engine::Random::Shared();
  const float r1 = random.Range(-1.0f, 1.0f);
  const float r2 = random.Range(-1.0f, 1.0f);
  // From just below and a little aside: flung upwards and slightly sideways.
  ThrowObject({at.x + r1, at.y - 2.0f, at.z + r2}, kThrowPower);
  if (engine::MeshRenderer* body = _meshRenderer.Get()) body->material = _deadMaterial;
}

void Trolly::OnDamagedPlane() {
  if (--_hp != 0) return;
  StopMove();
  engine::RigidBody* body = _rigidbody.Get();
  if (!body) return;
  body->SetKinematic(false);
  body->SetUseGravity(true);
  body->AddForce(GetObject().Forward() * kFallForward, engine::ForceMode::kVelocityChange);
}

void Trolly::OnCollisionEnter(const engine::Contact& contact) {
  if (_type != TrollyTypes::airPlane) return;
  // Downed and not yet crashed; a plane hit again on its way down (hp below 0) never crashes.
  if (_hp != 0) return;
  if (contact.otherLayer != Layers::kPlayfield && contact.otherLayer != Layers::kBalloon) return;
  _hp = -1;
  Explode();
  if (engine::MeshRenderer* body = _meshRenderer.Get()) body->material = _deadMaterial;
  if (SpinObject* propeller = _spinObject.Get()) {
    // A propeller set on the carrier's own object would take the whole wreck with it.
    if (&propeller->GetObject() == &GetObject())
      GetScene().Destroy(*propeller);
    else
      GetScene().Destroy(propeller->GetObject());
  }
}

void Trolly::ThrowObject(const glm::vec3& from, float power) {
  engine::RigidBody* body = _rigidbody.Get();
  if (!body) return;
  body->SetKinematic(false);
  body->SetConstraints(engine::RigidBody::kFreezeNone);
  const glm::vec3 away = GetObject().GetWorldPosition() - from;
  const float length = glm::length(away);
  // A blast at the carrier's own centre has no direction: it only lifts.
  const glm::vec3 n = length > 1e-6f ? away / length : glm::vec3(0);
  body->AddForce(glm::vec3(n.x, 1.0f, n.z) * power, engine::ForceMode::kVelocityChange);
}

void Trolly::OnDisappear() {
  if (engine::RigidBody* body = _rigidbody.Get()) body->SetKinematic(true);
  if (engine::Collider* collider = _collider.Get()) collider->SetEnabled(false);
  GetObject().SetLocalScale(glm::vec3(0));
}

void Trolly::DestroyTrolly() {
  GetScene().Destroy(GetObject());
}

}  // namespace game
