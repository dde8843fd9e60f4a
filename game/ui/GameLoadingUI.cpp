/*
 * Emits GameLoading at its start and Lobby once _loadingTime has passed, and shows its panel only
 * in the loading state. It hears its own emissions through the subscription made in OnCreate,
 * which therefore has to exist before OnStart runs.
 */
#include "game/ui/GameLoadingUI.h"

#include "engine/core/Display.h"
#include "engine/core/Object.h"
#include "engine/tween/TweenSystem.h"
#include "game/core/SomeUtils.h"
#include "game/hub/GameManager.h"

namespace game {

void GameLoadingUI::Inject(engine::Container& container) {
  _gameManager.Resolve(container);
  display_.Resolve(container);
}

void GameLoadingUI::OnCreate() {
  display_->SetTargetFrameRate(60);
  display_->LockOrientation(engine::ScreenOrientation::Portrait);
  stateSubscription_ = _gameManager->gameStateSubject.Subscribe(
      [this](GameStates state) { OnGameStateChange(state); });
}

void GameLoadingUI::OnStart() {
  // Every screen subscribed during composition, so all of them see the first state.
  _gameManager->gameStateSubject.Emit(GameStates::GameLoading);
  // Started after the first emission, so Lobby cannot come before GameLoading.
  SomeUtils::timer(*this, _loadingTime,
                   [this] { _gameManager->gameStateSubject.Emit(GameStates::Lobby); });
}

void GameLoadingUI::OnGameStateChange(GameStates state) {
  const bool loading = state == GameStates::GameLoading;
  if (engine::Object* panel = _panel.Get()) panel->SetActive(loading);
  if (!loading) return;
  if (engine::Image* logo = _logoImage.Get()) {
    // Runs for one second from the logo's current alpha, so a logo that is already opaque shows no
    // change.
    logoFade_ = engine::TweenSystem::Of(GetScene())
                    .DoFloat([logo] { return logo->color.a; },
                             [logo](float a) { logo->color.a = a; }, 1.0f, 1.0f, logo);
  }
}

}  // namespace game
