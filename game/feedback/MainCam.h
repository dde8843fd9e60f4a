// Sits on the scene's main camera: fits the field of view to the screen (when it is created, and
// again whenever the screen's shape changes), shakes the camera on every balloon removal, puts it
// back at rest when play starts, and hands it to the aiming.
#pragma once

#include <glm/glm.hpp>
#include <string_view>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/di/Required.h"
#include "engine/reactive/Subscription.h"
#include "engine/render/Camera.h"
#include "engine/tween/Sequence.h"
#include "game/core/GameStates.h"

namespace game {

class GameManager;

class MainCam : public engine::Component {
 public:
  struct Settings {
    float shakeForce = 0.3f;      // world units along the camera's forward direction
    float shakeDuration = 0.25f;  // seconds
  };

  // Width of the playfield, in world units, that the field-of-view fit aims at.
  static constexpr float kTargetViewWidth = 5.95f;
  // The screen shape the stages are laid out for (width over height): the designed view.
  static constexpr float kDesignedAspect = 9.0f / 16.0f;
  // The shake's return to rest, seconds.
  static constexpr float kShakeBackDuration = 0.5f;

  void Inject(engine::Container& container) override;

  // The camera; nullptr when the scene gave none.
  engine::Camera* Camera() const { return _camera.Get(); }
  // The burst shake, after every balloon removal.
  void ShakeCamera();
  // The rest position, saved when the component was created.
  const glm::vec3& OriginPos() const { return originPos; }

  // Tangent of the half-angle the designed view sees beside its middle, which every phone screen
  // at least as tall as the designed one shows whole; 0 without a camera.
  float DesignedSideSlope() const;

  // The vertical field of view, in degrees, for a camera `distance` from the world origin whose
  // designer-set angle is `fieldOfView`, on a screen of `aspect` (width over height).
  static float FittedFieldOfView(float distance, float fieldOfView, float aspect);

  // Designer-set. When left empty, the camera on this component's own object.
  engine::Ref<engine::Camera> _camera;

 protected:
  void OnCreate() override;
  // A resized window: fits again, before the frame is drawn.
  void OnLateUpdate() override;

 private:
  void OnGameStateChange(GameStates state);
  void SetCameraFOV();

  engine::Required<const Settings> _settings;
  engine::Required<GameManager> _gameManager;
  glm::vec3 originPos{0};
  float designerFieldOfView_ = 0;  // the camera's angle before any fit
  float fittedAspect_ = 0;         // the aspect of the last fit
  engine::Sequence _shakeBackSequence;
  engine::Subscription stateSubscription_;
};

}  // namespace game
