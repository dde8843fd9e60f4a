#include "game/stages/StageManager.h"

#include "engine/di/Container.h"
#include "game/core/DataManager.h"
#include "game/core/GameManager.h"
#include "game/core/ResourceManager.h"
#include "game/stages/Stage.h"

namespace game {

void StageManager::Inject(engine::Container& container) {
  _dataManager = &container.Resolve<DataManager>();
  _resourceManager = &container.Resolve<ResourceManager>();
  _gameManager = &container.Resolve<GameManager>();
}

void StageManager::PrepareStage(int key) {
  Stage* stage = _resourceManager->GetStage(key, _gameManager->SubStageIdx());
  if (!stage) stage = &_GenerateStage(_gameManager->CurrentStage());
  engine::Ref<Stage> previous = _activeStage;
  _activeStage = stage;
  stage->ActivateStage();
  if (Stage* old = previous.Get()) old->DeActivateStage();
}

Stage& StageManager::_GenerateStage(int /*idx*/) {
  // The generator fills the empty stage from the designer curves; until it exists the stage
  // stays empty.
  return _resourceManager->EmptyStage();
}

}  // namespace game
