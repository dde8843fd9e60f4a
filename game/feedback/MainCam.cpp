#include "game/feedback/MainCam.h"

#include <cmath>

#include "engine/core/Object.h"
#include "engine/di/Container.h"
#include "engine/tween/ObjectTweens.h"
#include "engine/tween/TweenSystem.h"
#include "game/hub/GameManager.h"

namespace game {

namespace {
constexpr float kDegreesToRadians = 0.017453292f;
}  // namespace

void MainCam::Inject(engine::Container& container) {
  _settings.Resolve(container);
  _gameManager.Resolve(container);
}

void MainCam::OnCreate() {
  if (!_camera) _camera = GetObject().GetComponent<engine::Camera>();
  originPos = GetObject().GetWorldPosition();
  stateSubscription_ = _gameManager->gameStateSubject.Subscribe(
      [this](GameStates state) { _OnGameStateChange(state); });
  _SetCameraFOV();
}

void MainCam::_OnGameStateChange(GameStates state) {
  // A shake still running goes on and ends at rest by itself.
  if (state == GameStates::InGame) GetObject().SetWorldPosition(originPos);
}

// The gap between the wanted and the seen width, in world units, is added to the angle in degrees
// as it is: a fit by eye that narrows wide screens and widens narrow ones, not an exact one.
void MainCam::_SetCameraFOV() {
  engine::Camera* camera = Camera();
  if (!camera) return;
  const float d = glm::length(GetObject().GetWorldPosition());
  const float f = camera->fieldOfView;
  const float w = 2.0f * d * std::tan(f * 0.5f * kDegreesToRadians) * camera->Aspect();
  camera->fieldOfView = kTargetViewWidth - w + f;
}

void MainCam::ShakeCamera() {
  if (_shakeBackSequence.IsActive()) _shakeBackSequence.Kill();
  engine::Object& object = GetObject();
  engine::TweenSystem& tweens = engine::Tweens(*this);
  engine::Tween punch = tweens.DoPunchVec3(
      [&object] { return object.GetWorldPosition(); },
      [&object](glm::vec3 position) { object.SetWorldPosition(position); },
      object.Forward() * _settings->shakeForce, _settings->shakeDuration, 1, 1.0f, object);
  engine::Tween back = engine::DoMove(object, originPos, kShakeBackDuration);
  _shakeBackSequence = tweens.NewSequence(this);
  _shakeBackSequence.Append(punch).Append(back);
}

}  // namespace game
