/*
 * Reacts to the emitted states: each handler first records the new state, then does the work tied
 * to it. Lobby and InGameNext lead to BeginStage, a clear raises the stored stage number, and the
 * next BeginStage picks that number up. Inject has to run before such a state is emitted, since
 * this work goes through the injected managers.
 */
#include "game/hub/GameManager.h"

#include "game/core/GameSettings.h"
#include "game/hub/DataManager.h"
#include "game/services/ThirdPartyManager.h"
#include "game/stages/Stage.h"
#include "game/stages/StageManager.h"

namespace game {

// The subjects are declared ahead of the two subscriptions, so they exist when Subscribe is called
// here and outlive the subscriptions on destruction.
GameManager::GameManager()
    : stateSubscription_(gameStateSubject.Subscribe([this](GameStates s) { OnStateChange(s); })),
      subStateSubscription_(
          subGameStateSubject.Subscribe([this](SubGameStates s) { OnSubStateChange(s); })) {}

void GameManager::Inject(engine::Container& container) {
  _dataManager.Resolve(container);
  _stageManager.Resolve(container);
  _thirdPartyManager.Resolve(container);
  _gameSettings.Resolve(container);
}

int32_t GameManager::CurrentStage() const {
  return _dataManager->CurrentStage();
}

void GameManager::CurrentStage(int32_t value) {
  _dataManager->CurrentStage(value);
}

Stage* GameManager::ActiveStage() const {
  return _stageManager->ActiveStage();
}

Dart* GameManager::ActiveDart() const {
  Stage* stage = ActiveStage();
  return stage ? stage->ActiveDart() : nullptr;
}

void GameManager::BeginStage() {
  _subStageIdx = 0;
  // Remembered because a clear raises the stored number while the old pair is still in use: after
  // stage 4 is cleared the store holds 5, but this stays 4 until the next BeginStage.
  colorPairStage_ = CurrentStage();
  _activeColorPair = &_gameSettings->GetColorPair(colorPairStage_);
  _thirdPartyManager->TriggerSelection();
  _stageManager->PrepareStage(CurrentStage());
}

bool GameManager::OnDesignerDataChanged() {
  // The old pair belonged to the list that was just replaced.
  if (_activeColorPair) _activeColorPair = &_gameSettings->GetColorPair(colorPairStage_);
  // A celebration (the sub-state Prepare) leads to a preparation of its own, which takes the new
  // data; the stage it celebrates stays until then.
  const bool shown =
      _gameState == GameStates::Lobby ||
      (_gameState == GameStates::InGame && _subGameState == SubGameStates::InGame_Play);
  // False means only that no stage was prepared; the colour pair may already have been picked
  // again.
  if (!ActiveStage() || !shown) return false;
  _stageManager->PrepareStage(CurrentStage());
  return true;
}

void GameManager::OnStateChange(GameStates state) {
  _gameState = state;
  switch (state) {
    case GameStates::Lobby:
      BeginStage();
      break;
    case GameStates::InGame:
      subGameStateSubject.Emit(SubGameStates::InGame_Prepare);
      _thirdPartyManager->TriggerSelection();
      break;
    case GameStates::InGameNext:
      BeginStage();
      // Comes back to OnStateChange as InGame, so the stage has to be prepared before this
      // emission.
      gameStateSubject.Emit(GameStates::InGame);
      break;
    case GameStates::GameLoading:
    case GameStates::Result:
      break;
  }
}

void GameManager::OnSubStateChange(SubGameStates state) {
  _subGameState = state;
  switch (state) {
    case SubGameStates::InGame_Success:
      _thirdPartyManager->TriggerSuccess();
      _thirdPartyManager->FBGameTryLog(CurrentStage());
      _thirdPartyManager->FBClearStageLog(CurrentStage());
      // Raised last, so both logs name the stage just cleared: for stage 4 they get 4, then 5 is
      // stored. Each emission of InGame_Success counts as one clear.
      CurrentStage(CurrentStage() + 1);
      break;
    case SubGameStates::InGame_Fail:
      _thirdPartyManager->TriggerLightImpact();
      _thirdPartyManager->FBGameTryLog(CurrentStage());
      break;
    case SubGameStates::None:
    case SubGameStates::InGame_Prepare:
    case SubGameStates::InGame_Play:
      break;
  }
}

}  // namespace game
