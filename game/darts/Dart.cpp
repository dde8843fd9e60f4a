#include "game/darts/Dart.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/quaternion.hpp>
#include <vector>

#include "engine/core/Object.h"
#include "engine/core/Scene.h"
#include "engine/di/Container.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RigidBody.h"
#include "engine/render/TrailRenderer.h"
#include "engine/tween/ObjectTweens.h"
#include "game/core/SomeUtils.h"
#include "game/darts/Aim.h"
#include "game/darts/DartDisplay.h"
#include "game/darts/ThrowModel.h"
#include "game/feedback/AudioHandler.h"
#include "game/hub/GameManager.h"
#include "game/hub/ResourceManager.h"
#include "game/services/ThirdPartyManager.h"
#include "game/world/Hierarchy.h"
#include "game/world/Layers.h"
#include "game/world/NonTarget.h"
#include "game/world/PlayEvents.h"
#include "game/world/Target.h"
#include "game/world/Trolly.h"

namespace game {

namespace {

constexpr glm::vec3 kWorldUp{0, 1, 0};

// The rotation whose forward (+z) runs along `direction`, its up as close to `up` as it can be.
// Straight along `up` there is no such turn: the up then comes from the old forward.
glm::quat LookRotation(const glm::vec3& direction, const glm::vec3& up,
                       const glm::vec3& fallbackUp) {
  const glm::vec3 forward = glm::normalize(direction);
  glm::vec3 right = glm::cross(up, forward);
  if (glm::dot(right, right) < 1e-12f) right = glm::cross(fallbackUp, forward);
  if (glm::dot(right, right) < 1e-12f) right = glm::cross(glm::vec3(1, 0, 0), forward);
  right = glm::normalize(right);
  const glm::vec3 trueUp = glm::cross(forward, right);
  return glm::quat_cast(glm::mat3(right, trueUp, forward));
}

// Normalised linear interpolation along the shorter way round.
glm::quat Nlerp(const glm::quat& from, glm::quat to, float t) {
  if (glm::dot(from, to) < 0) to = -to;
  return glm::normalize(from * (1.0f - t) + to * t);
}

}  // namespace

void Dart::Inject(engine::Container& container) {
  _resourceManager = &container.Resolve<ResourceManager>();
  _thirdPartyManager = &container.Resolve<ThirdPartyManager>();
  _gameManager = &container.Resolve<GameManager>();
  _aim = container.TryResolve<Aim>();
  _audio = &container.Resolve<AudioHandler>();
}

void Dart::Initialize(const glm::vec3& pos) {
  DartDisplay* display = _dartDisplay.Get();
  if (!display) return;
  // The body belongs to this dart's own tree, so it never calls back into a destroyed dart.
  display->onTriggerEnterCallback = [this](engine::Collider& other) { OnTriggerEnter(other); };
  display->Position(pos);
}

void Dart::SetPosition(const glm::vec3& pos) {
  if (DartDisplay* display = _dartDisplay.Get()) display->Position(pos);
}

void Dart::ThrowDart(const glm::vec3& to) {
  _audio->Play_throw();
  Throw(to);
}

void Dart::ThrowDart(const glm::vec3& from, const glm::vec3& to) {
  SetPosition(from);
  Throw(to);
}

void Dart::Throw(const glm::vec3& to) {
  DartDisplay* display = _dartDisplay.Get();
  if (!display) return;
  engine::Object& body = display->GetObject();
  const glm::vec3 from = display->Position();
  glm::vec3 heading = to - from;
  heading.y = 0;
  // Straight down there is no horizontal heading: the body keeps its turn and gets no speed.
  if (glm::dot(heading, heading) > 0) body.LookAt(from + heading, kWorldUp);
  const float speed = GetForce(from, to);
  if (engine::RigidBody* rigidbody = display->Rigidbody()) {
    if (speed > 0)
      rigidbody->AddForce(display->Foward() * speed, engine::ForceMode::kVelocityChange);
    rigidbody->SetUseGravity(true);
  }
  _dartState = DartStates::Fly;
  if (engine::TrailRenderer* trail = _flyTrail.Get()) trail->SetEnabled(true);
  PlayEvents::Of(GetScene()).thrown.Emit(engine::Unit{});
}

float Dart::GetForce(const glm::vec3& from, const glm::vec3& to) {
  const float g = engine::PhysicsWorld::Of(GetScene()).GetGravity().y;
  const ThrowModel::Launch launch = ThrowModel::Aim(from, to, g);
  _flyTime = launch.flyTime;
  return glm::length(launch.velocity);
}

void Dart::OnLateUpdate() {
  if (_dartState != DartStates::Fly) return;
  DartDisplay* display = _dartDisplay.Get();
  engine::RigidBody* rigidbody = display ? display->Rigidbody() : nullptr;
  if (!rigidbody) return;
  const glm::vec3 velocity = rigidbody->GetVelocity();
  if (velocity == glm::vec3(0)) return;
  const float dt = GetScene().Time().deltaTime;
  engine::Object& body = display->GetObject();
  const glm::quat current = body.GetWorldRotation();
  const glm::quat facing = LookRotation(velocity, kWorldUp, current * glm::vec3(0, 0, 1));
  body.SetWorldRotation(Nlerp(current, facing, std::min(dt * kTurnRate, 1.0f)));
  if (engine::Object* model = display->Rotater()) {
    const glm::quat spin = glm::angleAxis(glm::radians(dt * kSpinDegrees), glm::vec3(0, 0, 1));
    model->SetLocalRotation(model->GetLocalRotation() * spin);
  }
}

void Dart::OnTriggerEnter(engine::Collider& other) {
  if (_dartState != DartStates::Fly) return;
  engine::Object& touched = other.GetObject();
  switch (touched.GetLayer()) {
    case Layers::kObstacle:
      OnObstacle(touched);
      break;
    case Layers::kBalloon:
      OnBalloon(touched);
      break;
    default:
      break;
  }
}

void Dart::OnObstacle(engine::Object& touched) {
  // From now on the dart moves with the obstacle it is stuck in.
  if (NonTarget* obstacle = FindInAncestors<NonTarget>(touched, true))
    GetObject().SetParent(&obstacle->GetObject(), true);
  Trolly* carrier = touched.GetComponent<Trolly>();
  if (carrier && !_trollyEntered) {
    _trollyEntered = true;
    ++carrierHits_;
    carrier->OnDartEnter();
  }
}

void Dart::OnBalloon(engine::Object& touched) {
  Target* target = touched.GetComponent<Target>();
  if (!target) return;
  // Told before the burst, so that listeners hear it ahead of the clear or failure it leads to.
  if (!target->IsInactived()) PlayEvents::Of(GetScene()).burst.Emit(target->Type());
  target->OnExplosion();
  if (target->isDownDir) {
    if (engine::RigidBody* rigidbody = _dartDisplay ? _dartDisplay->Rigidbody() : nullptr)
      rigidbody->SetVelocity(glm::vec3(0, rigidbody->GetVelocity().y, 0));
  }
  if (target->Type() == BalloonTypes::Dark &&
      _gameManager->SubGameState() == SubGameStates::InGame_Play &&
      _gameManager->GameState() == GameStates::InGame) {
    _gameManager->subGameStateSubject.Emit(SubGameStates::InGame_Fail);
    _gameManager->gameStateSubject.Emit(GameStates::Result);
  }
}

void Dart::StopDartFly() {
  // A tip that meets a second surface in the tenth of a second before End (an obstacle standing
  // on the playfield) finds the landing already under way.
  if (_dartState != DartStates::Fly || landing_) return;
  landing_ = true;
  _audio->Play_dart_end();
  SomeUtils::timer(*this, kLandingSeconds, [this] {
    _dartState = DartStates::End;
    if (DartDisplay* display = _dartDisplay.Get())
      if (engine::RigidBody* rigidbody = display->Rigidbody()) GetScene().Destroy(*rigidbody);
    // From now on its contacts count for nothing: its colliders leave the simulation, which
    // otherwise keeps every landed dart of a long sub-stage in step.
    std::vector<engine::Collider*> colliders;
    GetObject().GetComponentsInChildren(colliders);
    for (engine::Collider* collider : colliders) collider->SetEnabled(false);
  });
  DartDisplay* display = _dartDisplay.Get();
  if (display)
    if (engine::RigidBody* rigidbody = display->Rigidbody())
      rigidbody->SetConstraints(engine::RigidBody::kFreezeAll);
  engine::Object& hit = _resourceManager->DartHitParticle();
  if (display) hit.SetWorldPosition(display->Position());
  if (engine::TrailRenderer* trail = _flyTrail.Get()) trail->GetObject().SetActive(false);
  if (_aim) _aim->_aimState = AimState::idle;
  _thirdPartyManager->TriggerMediumImpact();
  if (engine::Object* dartEnd = _dartEnd.Get()) {
    dartEnd->SetActive(true);
    engine::DoScaleX(*dartEnd, kDartEndStretch, kDartEndSeconds)
        .OnComplete([end = engine::Ref<engine::Object>(dartEnd)] {
          if (engine::Object* object = end.Get()) object->SetLocalScale(glm::vec3(1));
        });
  }
  PlayEvents::Of(GetScene()).landed.Emit(engine::Unit{});
}

void Dart::DestroyDart(bool useParticle) {
  if (useParticle && _dartState == DartStates::End) {
    _audio->Play_dart_remove();
    engine::Object& effect = _resourceManager->DartRemoveParticle();
    if (DartDisplay* display = _dartDisplay.Get()) effect.SetWorldPosition(display->Position());
    effect.SetLocalScale(glm::vec3(kRemoveEffectScale));
  }
  GetScene().Destroy(GetObject());
}

}  // namespace game
