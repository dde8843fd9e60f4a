/*
 * Moves the aim point with the stroke and turns it into a throw target by casting a ray from the
 * camera. Inject must come first, since OnStart reads the rest position from the stage manager.
 * Activate, SetMove and the one-argument MoveAim then place the aim by that stored position.
 */
#include "game/darts/Aim.h"

#include "engine/core/Object.h"
#include "engine/di/Container.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RigidBody.h"
#include "game/core/GameSettings.h"
#include "game/darts/AimRule.h"
#include "game/feedback/MainCam.h"
#include "game/stages/StageManager.h"

namespace game {

void Aim::Inject(engine::Container& container) {
  _stageManager.Resolve(container);
  _camera.Resolve(container);
  _gameSettings.Resolve(container);
}

void Aim::OnStart() {
  _spawnPoint = _stageManager->AimSpawnpoint();
}

void Aim::Activate() {
  GetObject().SetActive(true);
  _aimState = AimState::idle;
  GetObject().SetWorldPosition(_spawnPoint);
}

void Aim::SetMove() {
  _aimState = AimState::move;
  GetObject().SetWorldPosition(_spawnPoint);
}

void Aim::MoveAim(const glm::vec3& from, const glm::vec3& delta) {
  GetObject().SetWorldPosition(AimRule::Swiped(from, delta, *_gameSettings));
}

// Measures from the rest position, not the current one, so repeated calls do not add up.
void Aim::MoveAim(const glm::vec3& delta) {
  GetObject().SetWorldPosition(AimRule::Swiped(_spawnPoint, delta, *_gameSettings));
}

void Aim::OnThrow() {
  _aimState = AimState::throwing;
  // The body is optional; without one only the state changes.
  if (engine::RigidBody* rigidbody = _rigidbody.Get()) rigidbody->SetVelocity(glm::vec3(0));
}

glm::vec3 Aim::GetPosition() const {
  return TargetThrough(GetObject().GetWorldPosition());
}

glm::vec3 Aim::TargetThrough(const glm::vec3& aim) const {
  const glm::vec3 origin = _camera->GetObject().GetWorldPosition();
  const auto hit = AimRule::CastAimRay(engine::PhysicsWorld::Of(GetScene()), origin, aim);
  return hit ? hit->point : aim;
}

}  // namespace game
