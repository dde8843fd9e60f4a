// Turns a stage number into a playable stage: a designer-made stage from the catalogue, or one
// generated from five designer curves of the stage number with one random extra. It keeps the
// active stage and retires the previous one once the new one is active, paints the background,
// runs the roller between sub-stages, keeps the target pusher moving and offers the scene's spawn
// points. A developer control (the stage override) jumps to any stage.
#pragma once

#include <glm/glm.hpp>
#include <memory>
#include <string_view>
#include <vector>

#include "engine/assets/Curve.h"
#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/di/Required.h"
#include "engine/reactive/ReactiveProperty.h"
#include "engine/reactive/Subscription.h"
#include "engine/tween/Sequence.h"

namespace engine {
class Template;
}

namespace game {

class DataManager;
class GameManager;
class MainCam;
class NonTarget;
class ResourceManager;
class Roller;
class Stage;
class Target;

class StageManager : public engine::Component {
 public:
  // Generated balloons fill a cube of this half-size around the spawn point.
  static constexpr float kScatter = 1.5f;
  // The farthest, on any axis, that the spread may take a balloon from the spawn point.
  static constexpr float kMaxReach = 12.0f;
  // The pusher's pass: from where it stands to local z 2.5 over 1 s, then back to local z 11.
  static constexpr float kPusherEndZ = 2.5f;
  static constexpr float kPusherRestartZ = 11.0f;
  static constexpr float kPusherSeconds = 1.0f;
  // Play resumes this long after the roller's sweep ends.
  static constexpr float kAfterSweep = 0.1f;
  // What the curves may give at any stage, checked when the scene is read. Counts are truncated
  // toward zero, so below zero a kind of balloon is held back; more than kMaxCount of one kind
  // would not fit the spawn cube. Sizes are whole scales drawn from [min, max): below 1 a
  // balloon has no size, and one of the largest scale kMaxSize allows (5) is already wider than
  // the cube.
  static constexpr float kMinCount = -100.0f;
  static constexpr float kMaxCount = 40.0f;
  static constexpr float kMinSize = 1.0f;
  static constexpr float kMaxSize = 6.0f;

  void Inject(engine::Container& container) override;

  Stage* ActiveStage() const { return _activeStage.Get(); }
  // World positions, read fresh on each call.
  glm::vec3 DartSpawnpoint() const;
  glm::vec3 AimSpawnpoint() const;
  glm::vec3 NonTargetSpawnPoint() const;
  glm::vec3 TargetSpawnPoint() const;
  // The stage override: setting a new value stores it as the stage number and shows the lobby.
  engine::ReactiveInt& CustomStage() { return _customStage; }

  // Builds the stage for `key` and the current sub-stage index, activates it, then retires the
  // previous one: the new stage is already active while the old one goes.
  void PrepareStage(int key);
  // Sweeps the roller for `time` seconds; 0.1 s after, prepares the next sub-stage and resumes
  // play.
  void StartRemoveSplash(float time);

  // Designer-set (the scene).
  engine::Ref<engine::Object> _aimSpawnPoint;
  engine::Ref<engine::Object> _dartSpawnPoint;
  engine::Ref<engine::Object> _background;  // carries the mesh renderer painted per stage
  engine::Ref<engine::Object> _spawnPoint;
  engine::Ref<engine::Object> _nonTargetSpawnPoint;
  engine::Ref<engine::Object> _targetPusher;
  engine::Ref<Roller> _roller;
  engine::Curve _maxSizeCurve;       // upper bound (exclusive) of balloon scale
  engine::Curve _minSizeCurve;       // lower bound (inclusive) of balloon scale
  engine::Curve _balloonCountCurve;  // basic balloons
  engine::Curve _bombCountCurve;
  engine::Curve _darkCountCurve;
  // Degrees below the horizontal of the sight line, from the camera's rest position, along which
  // the lower edge of the top band (the progress bar, the corner buttons) runs on the widest
  // phone screen; generated balloons stay below it. 0 keeps no band.
  float _topBandDrop = 0;
  // Half extents (x across, y up, z away) of the box around the spawn point that generated
  // balloons may move out into where the spawn cube cannot hold them apart on the screen; the
  // cube itself by default.
  glm::vec3 _spreadReach{kScatter};

 protected:
  void OnCreate() override;
  void OnStart() override;

 private:
  Stage& GenerateStage(int idx);
  NonTarget& GetTrolly(Target& target);
  NonTarget& GetTank();
  NonTarget& GetAirPlane();
  NonTarget& GetBlockObject();
  glm::vec3 GetRandomPos(const glm::vec3& originPos) const;
  float GetRandomScale(int min, int max) const;
  void StartPusher();
  // Moves the drawn balloons apart and out of the top band (see BalloonLayout).
  void SpreadBalloons(const std::vector<Target*>& balloons, int minScale) const;

  engine::Required<DataManager> _dataManager;
  engine::Required<ResourceManager> _resourceManager;
  engine::Required<GameManager> _gameManager;
  const MainCam* _mainCam = nullptr;  // optional: without a camera there is no band to keep out of
  // Optional: the catalogue's obstacles, which generated balloons must not stand behind.
  const std::vector<std::shared_ptr<const engine::Template>>* _blockTemplates = nullptr;
  engine::ReactiveInt _customStage{0};
  engine::Subscription _customStageSubscription;
  engine::Sequence _pusherCycle;
  engine::Ref<Stage> _activeStage;
};

}  // namespace game
