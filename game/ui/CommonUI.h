// The stage-progress bar over the game: redrawn for the current stage when a stage begins,
// hidden while loading, and fed by the stage with the cleared fraction of each sub-stage.
#pragma once

#include <string_view>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/di/Container.h"
#include "engine/di/Required.h"
#include "engine/reactive/Subscription.h"
#include "game/core/GameStates.h"

namespace game {

class GameManager;
class StageProgress;

class CommonUI : public engine::Component, public engine::Initializable {
 public:
  std::string_view TypeName() const override { return "CommonUI"; }
  void Inject(engine::Container& container) override;
  // Listens to the game state (once, after composition).
  void Initialize() override;

  // `idx` the sub-stage index, `progress` its cleared fraction, `isClear` the stage's clear.
  void OnProgressChange(int idx, float progress, bool isClear);

  // Designer-set.
  engine::Ref<StageProgress> _progress;

 private:
  void OnGameStateChange(GameStates gameState);
  void Show(bool shown);

  engine::Required<GameManager> _gameManager;
  GameStates _gameState = GameStates::GameLoading;
  engine::Subscription _stateSubscription;
};

}  // namespace game
