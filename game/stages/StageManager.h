// Turns a stage number into a playable stage: a designer-made stage from the catalogue, or a
// generated one; keeps the active stage and retires the previous one once the new one is active.
// Generation, the roller and the target pusher come with the world work.
#pragma once

#include <string_view>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"

namespace game {

class DataManager;
class GameManager;
class ResourceManager;
class Stage;

class StageManager : public engine::Component {
 public:
  std::string_view TypeName() const override { return "StageManager"; }
  void Inject(engine::Container& container) override;

  Stage* ActiveStage() const { return _activeStage.Get(); }
  // Builds the stage for `key` and the current sub-stage index, activates it, then retires the
  // previous one: the new stage is already active while the old one goes.
  void PrepareStage(int key);

 private:
  Stage& _GenerateStage(int idx);

  DataManager* _dataManager = nullptr;
  ResourceManager* _resourceManager = nullptr;
  GameManager* _gameManager = nullptr;
  engine::Ref<Stage> _activeStage;
};

}  // namespace game
