/*
 * Turns game states into the visibility and redrawing of a progress bar, and passes progress
 * reports on to it. Inject has to run before Initialize, whose subscription goes through the game
 * manager.
 */
#include "game/ui/CommonUI.h"

#include "engine/core/Object.h"
#include "game/hub/GameManager.h"
#include "game/ui/StageProgress.h"

namespace game {

void CommonUI::Inject(engine::Container& container) {
  _gameManager.Resolve(container);
}

void CommonUI::Initialize() {
  _stateSubscription =
      _gameManager->gameStateSubject.Subscribe([this](GameStates s) { OnGameStateChange(s); });
}

void CommonUI::Show(bool shown) {
  GetObject().SetActive(shown);
}

void CommonUI::OnGameStateChange(GameStates gameState) {
  _gameState = gameState;
  switch (gameState) {
    case GameStates::Lobby:
    case GameStates::InGameNext:
      // Without a bar or an active colour pair the redraw is skipped, yet the object still shows.
      if (StageProgress* progress = _progress.Get(); progress && _gameManager->ActiveColorPair())
        progress->InitalizeProgress(_gameManager->CurrentStage(), *_gameManager->ActiveColorPair());
      Show(true);
      break;
    case GameStates::GameLoading:
      Show(false);
      break;
    case GameStates::InGame:
    case GameStates::Result:
      Show(true);
      break;
  }
}

void CommonUI::OnProgressChange(int idx, float progress, bool isClear) {
  StageProgress* bar = _progress.Get();
  if (!bar) return;
  bar->IncressProgress(idx, progress);
  // A clear reported with index 0 only moves the bar; index 1 completes it.
  if (idx == 1 && isClear) bar->OnCompleteProgress();
}

}  // namespace game
