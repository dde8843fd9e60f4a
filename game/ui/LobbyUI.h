// The lobby: shown only while the game waits in the Lobby state, with a settings panel whose two
// switches flip the player's sound and vibration settings on the service hub, and a social link.
// Its buttons reach it through their designer click bindings (see OnClick).
#pragma once

#include <string_view>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/di/Container.h"
#include "engine/di/Required.h"
#include "engine/reactive/Subscription.h"
#include "engine/ui/Button.h"
#include "game/core/GameStates.h"

namespace engine {
class RectTransform;
}

namespace game {

class DataManager;
class GameManager;
class ThirdPartyManager;
class ToggleButtonUI;

class LobbyUI : public engine::Component,
                public engine::Initializable,
                public engine::ClickReceiver {
 public:
  std::string_view TypeName() const override { return "LobbyUI"; }
  void Inject(engine::Container& container) override;
  // Listens to the game state (once, after composition).
  void Initialize() override;

  void OnClickSettings();
  void OnClickSettingsClose();
  void OnClickSound();
  void OnClickHaptic();
  void OnClickSocial(std::string_view url);
  // The buttons' designer bindings: "OnClickSettings", "OnClickSettingsClose", "OnClickSound",
  // "OnClickHaptic", and "OnClickSocial" with the address as the binding's argument.
  void OnClick(std::string_view method, std::string_view argument) override;

  // Designer-set (the scene).
  engine::Ref<engine::RectTransform> _settingsPanel;
  engine::Ref<ToggleButtonUI> _soundSettingBtn;
  engine::Ref<ToggleButtonUI> _hapticSettingBtn;

 private:
  void OnGameStateChange(GameStates gameState);
  // Both switches as the stored settings have them: on exactly when not disabled.
  void DrawSound();
  void DrawHaptic();

  engine::Required<GameManager> _gameManager;
  engine::Required<ThirdPartyManager> _thirdPartyManager;
  engine::Required<DataManager> _dataManager;
  engine::Subscription stateSubscription_;
};

}  // namespace game
