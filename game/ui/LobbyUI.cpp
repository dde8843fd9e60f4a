/*
 * Turns game states, stored progress and button presses into what the lobby shows. Injection must
 * come first, because initialization subscribes through the game manager it resolves. From then on
 * each emitted state shows or hides the whole object, and the lobby state also redraws the stars.
 * Presses arrive by name in OnClick; the two switches are written through the third-party hub but
 * drawn from the data manager.
 */
#include "game/ui/LobbyUI.h"

#include <array>
#include <iostream>
#include <string>

#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "game/hub/DataManager.h"
#include "game/hub/GameManager.h"
#include "game/services/ThirdPartyManager.h"
#include "game/ui/ToggleButtonUI.h"

namespace game {

void LobbyUI::Inject(engine::Container& container) {
  _gameManager.Resolve(container);
  _thirdPartyManager.Resolve(container);
  _dataManager.Resolve(container);
}

void LobbyUI::Initialize() {
  stateSubscription_ = _gameManager->gameStateSubject.Subscribe(
      [this](GameStates state) { OnGameStateChange(state); });
}

void LobbyUI::OnGameStateChange(GameStates gameState) {
  GetObject().SetActive(gameState == GameStates::Lobby);
  // Read again at each entry, since the current stage and its stars may have changed since the
  // lobby was last shown.
  if (gameState == GameStates::Lobby) DrawBestStars();
}

void LobbyUI::DrawBestStars() {
  const int best = _dataManager->StageStars(_dataManager->CurrentStage());
  const std::array<engine::Image*, kMaxStars> stars = {_bestStar1.Get(), _bestStar2.Get(),
                                                       _bestStar3.Get()};
  // With a best of 2, indices 0 and 1 take the earned colour and index 2 the missed one; a best of
  // 0 tints all three as missed. An unset image is skipped without shifting the others.
  for (int i = 0; i < kMaxStars; ++i)
    if (engine::Image* star = stars[static_cast<size_t>(i)])
      star->color = i < best ? _starEarnedColor : _starMissedColor;
}

void LobbyUI::OnClickSettings() {
  if (engine::RectTransform* panel = _settingsPanel.Get()) panel->GetObject().SetActive(true);
  // Both switches are drawn at each opening, so they show the stored settings and not their last
  // look.
  DrawSound();
  DrawHaptic();
}

void LobbyUI::OnClickSettingsClose() {
  if (engine::RectTransform* panel = _settingsPanel.Get()) panel->GetObject().SetActive(false);
}

// The hub stores the flipped switch before Set returns, so the redraw reads the new value.
void LobbyUI::OnClickSound() {
  _thirdPartyManager->soundDisabled.Set(!_thirdPartyManager->soundDisabled.Value());
  DrawSound();
}

void LobbyUI::OnClickHaptic() {
  _thirdPartyManager->hapticDisabled.Set(!_thirdPartyManager->hapticDisabled.Value());
  DrawHaptic();
}

void LobbyUI::OnClickSocial(std::string_view url) {
  _thirdPartyManager->OpenSocialURL(url);
}

void LobbyUI::DrawSound() {
  // The setting is stored as "disabled" while the toggle draws "on", hence the negation.
  if (ToggleButtonUI* toggle = _soundSettingBtn.Get()) toggle->Draw(!_dataManager->DisabledSound());
}

void LobbyUI::DrawHaptic() {
  if (ToggleButtonUI* toggle = _hapticSettingBtn.Get())
    toggle->Draw(!_dataManager->DisabledHaptic());
}

void LobbyUI::OnClick(std::string_view method, std::string_view argument) {
  if (method == "OnClickSettings") {
    OnClickSettings();
  } else if (method == "OnClickSettingsClose") {
    OnClickSettingsClose();
  } else if (method == "OnClickSound") {
    OnClickSound();
  } else if (method == "OnClickHaptic") {
    OnClickHaptic();
  } else if (method == "OnClickSocial") {
    OnClickSocial(argument);
  } else {
    // A mistyped binding in the scene: say so rather than leave a dead button unexplained.
    engine::Log(engine::LogLevel::Warning)
        << "LobbyUI: a button is bound to the unknown method \"" << method << "\"\n";
  }
}

}  // namespace game
