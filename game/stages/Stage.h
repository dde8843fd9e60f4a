// One playable sub-stage, on the root of its stage object: it owns (through the hierarchy) its
// balloons, obstacles and splashes, counts the balloons that must burst, chains bursts into
// combos, reports progress and the one clear of this stage object to the in-game display, hands
// out darts and clears them away, and destroys itself with its contents when replaced.
//
// A new Stage exists for every sub-stage, so counts, combo and the cleared flag start afresh.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/di/Required.h"
#include "engine/tasks/Task.h"

namespace game {

class CommonUI;
class Dart;
class GameManager;
class InGameUI;
class MainCam;
class NonTarget;
class ResourceManager;
class StageManager;
class Target;
class ThirdPartyManager;

class Stage : public engine::Component {
 public:
  static constexpr float kComboInterval = 2.0f;
  static constexpr float kDartRemovalSeconds = 0.8f;
  static constexpr float kDartRemovalPause = 0.5f;

  std::string_view TypeName() const override { return "Stage"; }
  // The services, the camera and the hub are required (the composition has made sure the scene
  // binds them); the progress bar and the in-game display are optional.
  void Inject(engine::Container& container) override;

  // The dart most recently spawned; none once it is destroyed.
  Dart* ActiveDart() const { return _activeDart.Get(); }
  // Darts handed out on this stage object and not yet cleared away.
  int32_t ActiveDartCount() const { return static_cast<int32_t>(_activeDarts.size()); }
  // 0 at activation, 1 when every counted balloon has burst (1 with nothing to count).
  float Progress() const;
  bool IsClear() const;
  int32_t ActiveTargetCount() const { return _activeTargetCount; }
  int32_t OriginActiveTargetCount() const { return _originActiveTargetCount; }
  int32_t ComboCount() const { return _comboCount; }
  // The combo the next burst makes: one more within the combo window, else a new one of 1.
  int32_t NextComboCount() const { return _comboTime < 0 ? 1 : _comboCount + 1; }
  float ComboTime() const { return _comboTime; }
  bool Cleared() const { return _cleared; }
  // Every balloon of the stage (dark ones too), as collected or adopted; destroyed ones read empty.
  std::vector<Target*> Targets() const;
  std::vector<NonTarget*> NonTargets() const;

  void ActivateStage();
  // Destroys darts and obstacles, retires the balloons and destroys the stage object.
  void DeActivateStage();
  // Adopts generated balloons (those not on a carrier) and obstacles under the stage object.
  void SetTargets(const std::vector<Target*>& targets, const std::vector<NonTarget*>& nonTargets);
  // One burst balloon of any kind: combo, feedback, count, progress and the clear.
  void OnTargetRemoved(Target& target);
  void SpawnNewDart();
  // Removes the darts one by one over 0.8 s, then after 0.5 s more forgets them.
  void RemoveDarts();
  void DisappearSplash();

 protected:
  // After the physics step and animation: the combo window counts down.
  void OnLateUpdate() override;

 private:
  engine::Task RemoveDartsOverTime();

  engine::Required<GameManager> _gameManager;
  engine::Required<ResourceManager> _resourceManager;
  engine::Required<MainCam> _mainCam;
  engine::Required<StageManager> _stageManager;
  engine::Required<ThirdPartyManager> _thirdPartyManager;
  // Optional, checked at each use: a scene without them gets no progress bar or display reports.
  CommonUI* _commonUI = nullptr;
  InGameUI* _inGameUI = nullptr;

  std::vector<engine::Ref<Target>> _targets;
  std::vector<engine::Ref<NonTarget>> _nonTargets;
  int32_t _activeTargetCount = 0;
  int32_t _originActiveTargetCount = 0;
  std::vector<engine::Ref<Dart>> _activeDarts;
  engine::Ref<Dart> _activeDart;
  int32_t _comboCount = 0;
  float _comboTime = 1.0f;
  float _comboInterval = kComboInterval;
  bool _cleared = false;
};

}  // namespace game
