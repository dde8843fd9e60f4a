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
      [this](GameStates state) { OnGameStateChange(state); });
  SetCameraFOV();
}

void MainCam::OnGameStateChange(GameStates state) {
  // A shake still running goes on and ends at rest by itself.
  if (state == GameStates::InGame) GetObject().SetWorldPosition(originPos);
}

// The designed view is what a 9:16 screen shows: the gap between the wanted and the seen width,
// in world units, added to the angle in degrees as it is (a fit by eye, which the stages are laid
// out for). Every other screen shows at least that view: a taller one keeps its width and sees
// more of the field's depth, a wider one keeps its height and sees more beside the field. (Adding
// the gap at the screen's own aspect instead would cut the outer balloons off a tall phone.)
float MainCam::FittedFieldOfView(float distance, float fieldOfView, float aspect) {
  const float seen =
      2.0f * distance * std::tan(fieldOfView * 0.5f * kDegreesToRadians) * kDesignedAspect;
  const float designed = kTargetViewWidth - seen + fieldOfView;
  if (aspect >= kDesignedAspect) return designed;
  const float halfSlope = std::tan(designed * 0.5f * kDegreesToRadians) * kDesignedAspect / aspect;
  return 2.0f * glm::degrees(std::atan(halfSlope));
}

float MainCam::DesignedSideSlope() const {
  const engine::Camera* camera = Camera();
  if (!camera) return 0;
  const float designerAngle = fittedAspect_ == 0 ? camera->fieldOfView : designerFieldOfView_;
  const float designed = FittedFieldOfView(glm::length(originPos), designerAngle, kDesignedAspect);
  return std::tan(designed * 0.5f * kDegreesToRadians) * kDesignedAspect;
}

void MainCam::SetCameraFOV() {
  engine::Camera* camera = Camera();
  if (!camera) return;
  if (fittedAspect_ == 0) designerFieldOfView_ = camera->fieldOfView;
  fittedAspect_ = camera->Aspect();
  // From the rest position: a shake under way does not change the fit.
  camera->fieldOfView =
      FittedFieldOfView(glm::length(originPos), designerFieldOfView_, fittedAspect_);
}

void MainCam::OnLateUpdate() {
  if (const engine::Camera* camera = Camera(); camera && camera->Aspect() != fittedAspect_)
    SetCameraFOV();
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
