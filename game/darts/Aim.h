// The aim: a point on the playfield that a release moves away from its rest position along the
// stroke, and the ray from the camera through it that picks the balloon or obstacle in the line
// of sight, both by the aim rule (AimRule.h). Injected into every dart, which resets its state
// when it lands.
#pragma once

#include <glm/glm.hpp>
#include <string_view>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/di/Required.h"
#include "game/darts/AimState.h"

namespace engine {
class RigidBody;
}

namespace game {

class Dart;
class GameSettings;
class MainCam;
class StageManager;

class Aim : public engine::Component {
 public:
  void Inject(engine::Container& container) override;

  bool IsIdle() const { return _aimState != AimState::move; }
  AimState State() const { return _aimState; }
  const glm::vec3& SpawnPoint() const { return _spawnPoint; }

  // Play begins: the aim shows at its rest position.
  void Activate();
  // A dart is picked up.
  void SetMove();
  void SetIdle() { _aimState = AimState::idle; }
  // Places the aim `delta` (scaled by the swipe factor) away from `from`.
  void MoveAim(const glm::vec3& from, const glm::vec3& delta);
  void MoveAim(const glm::vec3& delta);
  // The dart is thrown.
  void OnThrow();
  // Where the ray from the camera through the aim first meets a balloon or an obstacle within
  // reach, or the aim's own position when it meets none.
  glm::vec3 GetPosition() const;
  // The same for an aim at `aimPoint` instead of where the aim is: what a release would throw at.
  glm::vec3 TargetThrough(const glm::vec3& aimPoint) const;

  // Designer-set (the scene).
  engine::Ref<engine::RigidBody> _rigidbody;

 protected:
  void OnStart() override;

 private:
  // The dart writes the state when it lands.
  friend class Dart;

  engine::Required<StageManager> _stageManager;
  engine::Required<MainCam> _camera;
  engine::Required<GameSettings> _gameSettings;
  glm::vec3 _spawnPoint{0};
  AimState _aimState = AimState::idle;
};

}  // namespace game
