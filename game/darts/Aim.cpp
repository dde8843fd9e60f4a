#include "game/darts/Aim.h"

#include "engine/core/Object.h"
#include "engine/di/Container.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RigidBody.h"
#include "game/core/GameSettings.h"
#include "game/feedback/MainCam.h"
#include "game/stages/StageManager.h"
#include "game/world/Layers.h"

namespace game {

void Aim::Inject(engine::Container& container) {
  _stageManager = &container.Resolve<StageManager>();
  _camera = &container.Resolve<MainCam>();
  _gameSettings = &container.Resolve<GameSettings>();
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
  GetObject().SetWorldPosition(from + delta * _gameSettings->SwipeDelta());
}

void Aim::MoveAim(const glm::vec3& delta) {
  GetObject().SetWorldPosition(_spawnPoint + delta * _gameSettings->SwipeDelta());
}

void Aim::OnThrow() {
  _aimState = AimState::throwing;
  if (engine::RigidBody* rigidbody = _rigidbody.Get()) rigidbody->SetVelocity(glm::vec3(0));
}

glm::vec3 Aim::GetPosition() const {
  const glm::vec3 aim = GetObject().GetWorldPosition();
  const glm::vec3 origin = _camera->GetObject().GetWorldPosition();
  const glm::vec3 direction = aim - origin;
  if (glm::dot(direction, direction) <= 0) return aim;
  const auto hit = engine::PhysicsWorld::Of(GetScene())
                       .Raycast(origin, glm::normalize(direction), kRayLength, Layers::kAimMask);
  return hit ? hit->point : aim;
}

}  // namespace game
