/*
 * Keeps the balloons, obstacles and darts of one stage object and turns each burst into combo,
 * progress and clear reports. ActivateStage collects what is active under the stage object and
 * sets the counts; OnTargetRemoved then lowers the remaining count until the clear is reported.
 * Generated content goes through SetTargets before ActivateStage, because activation rebuilds both
 * lists from the hierarchy and would miss anything not parented there. The lists hold Refs, so
 * items destroyed elsewhere are skipped.
 */
#include "game/stages/Stage.h"

#include "engine/core/Object.h"
#include "engine/core/Scene.h"
#include "engine/di/Container.h"
#include "game/darts/Dart.h"
#include "game/feedback/MainCam.h"
#include "game/hub/GameManager.h"
#include "game/hub/ResourceManager.h"
#include "game/services/ThirdPartyManager.h"
#include "game/stages/StageManager.h"
#include "game/ui/CommonUI.h"
#include "game/ui/InGameUI.h"
#include "game/world/NonTarget.h"
#include "game/world/Target.h"

namespace game {

namespace {

template <class T>
std::vector<engine::Ref<T>> ActiveInTree(const engine::Object& root) {
  std::vector<T*> found;
  root.GetComponentsInChildren(found);
  std::vector<engine::Ref<T>> refs;
  for (T* component : found)
    if (component->GetObject().IsActiveInHierarchy()) refs.emplace_back(component);
  return refs;
}

template <class T>
std::vector<T*> Alive(const std::vector<engine::Ref<T>>& refs) {
  std::vector<T*> out;
  for (const auto& ref : refs)
    if (T* item = ref.Get()) out.push_back(item);
  return out;
}

}  // namespace

void Stage::Inject(engine::Container& container) {
  _gameManager.Resolve(container);
  _resourceManager.Resolve(container);
  _mainCam.Resolve(container);
  _stageManager.Resolve(container);
  _thirdPartyManager.Resolve(container);
  _commonUI = container.TryResolve<CommonUI>();
  _inGameUI = container.TryResolve<InGameUI>();
}

float Stage::Progress() const {
  // Guards the division when nothing is counted. With 10 counted and 4 left the result is 1 - 4/10
  // = 0.6.
  if (_originActiveTargetCount == 0) return 1.0f;
  return 1.0f -
         static_cast<float>(_activeTargetCount) / static_cast<float>(_originActiveTargetCount);
}

// A count of 0 is not enough: outside InGame and InGame_Play the stage does not read as clear.
bool Stage::IsClear() const {
  return _gameManager->SubGameState() == SubGameStates::InGame_Play &&
         _gameManager->GameState() == GameStates::InGame && _activeTargetCount == 0;
}

std::vector<Target*> Stage::Targets() const {
  return Alive(_targets);
}
std::vector<NonTarget*> Stage::NonTargets() const {
  return Alive(_nonTargets);
}

void Stage::ActivateStage() {
  _targets = ActiveInTree<Target>(GetObject());
  for (Target* target : Targets()) target->ActiveTarget();
  _nonTargets = ActiveInTree<NonTarget>(GetObject());
  int32_t counted = 0;
  // Dark balloons stay in the list but not in the count: 8 balloons with 2 dark ones give 6.
  for (Target* target : Targets())
    if (target->Type() != BalloonTypes::Dark) ++counted;
  _activeTargetCount = counted;
  _originActiveTargetCount = counted;
  if (_commonUI) _commonUI->OnProgressChange(_gameManager->SubStageIdx(), Progress(), IsClear());
}

void Stage::SetTargets(const std::vector<Target*>& targets,
                       const std::vector<NonTarget*>& nonTargets) {
  _targets.assign(targets.begin(), targets.end());
  for (Target* target : targets) {
    target->ActiveTarget();
    if (!target->IsOnTrolly()) target->GetObject().SetParent(&GetObject(), true);
  }
  _nonTargets.assign(nonTargets.begin(), nonTargets.end());
  for (NonTarget* nonTarget : nonTargets) nonTarget->GetObject().SetParent(&GetObject(), true);
}

void Stage::OnTargetRemoved(Target& target) {
  // Worked out before _comboTime is refilled below, or every burst would continue the chain. At
  // combo 2 with 0.5 s left this burst makes 3; once the time is below 0 it makes 1.
  _comboCount = NextComboCount();
  if (_inGameUI) _inGameUI->ComboReaction(_comboCount);
  _comboTime = _comboInterval;
  _thirdPartyManager->TriggerMediumImpact();
  _mainCam->ShakeCamera();
  if (target.Type() != BalloonTypes::Dark) --_activeTargetCount;
  if (_commonUI) _commonUI->OnProgressChange(_gameManager->SubStageIdx(), Progress(), IsClear());
  // A dark balloon burst after the clear leaves the count at 0, so _cleared is what stops a second
  // report.
  if (!IsClear() || _cleared) return;
  _cleared = true;
  if (_gameManager->SubStageIdx() >= 1) {
    if (_inGameUI) _inGameUI->OnClearStage();
  } else {
    // The index moves on before the display is told, so a PrepareStage that follows asks for the
    // next sub-stage.
    _gameManager->SubStageIdx(_gameManager->SubStageIdx() + 1);
    if (_inGameUI) _inGameUI->OnClearSubStage();
  }
}

void Stage::OnLateUpdate() {
  _comboTime -= GetScene().Time().deltaTime;
}

void Stage::SpawnNewDart() {
  // Integer division: combos 0 to 2 ask for dart 0, combos 3 to 5 for dart 1.
  Dart& dart = _resourceManager->GetDart(_comboCount / 3);
  _activeDart = dart;
  dart.Initialize(_stageManager->DartSpawnpoint());
  _activeDarts.emplace_back(dart);
}

void Stage::RemoveDarts() {
  StartTask(RemoveDartsOverTime());
}

engine::Task Stage::RemoveDartsOverTime() {
  const size_t count = _activeDarts.size();
  if (count > 0) {
    // Spreads the same total time over any number of darts: 4 darts wait 0.2 s each.
    const float step = kDartRemovalSeconds / static_cast<float>(count);
    for (size_t i = 0; i < count; ++i) {
      // The list may have been cleared by another removal meanwhile.
      if (i >= _activeDarts.size()) break;
      if (Dart* dart = _activeDarts[i].Get()) dart->DestroyDart(true);
      _thirdPartyManager->TriggerLightImpact();
      co_await engine::WaitSeconds(step);
    }
  }
  co_await engine::WaitSeconds(kDartRemovalPause);
  _activeDarts.clear();
}

void Stage::DisappearSplash() {
  for (Target* target : Targets()) target->DisappearSplash();
}

void Stage::DeActivateStage() {
  // Comes first so that a timed dart removal cannot resume during the teardown.
  StopAllTasks();
  for (const auto& ref : _activeDarts)
    if (Dart* dart = ref.Get()) dart->DestroyDart(false);
  _activeDarts.clear();
  for (Target* target : Targets()) target->InActiveTarget();
  for (NonTarget* nonTarget : NonTargets()) nonTarget->DestroyNonTarget();
  GetScene().Destroy(GetObject());
}

}  // namespace game
