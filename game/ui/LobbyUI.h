// The lobby: shown only while the game waits in the Lobby state, with a settings panel whose two
// switches flip the player's sound and vibration settings on the service hub, and a social link;
// it shows the best stars the stage to be played has earned (none before its first clear).
// Its buttons reach it through their designer click bindings (see OnClick).
#pragma once

#include <glm/glm.hpp>
#include <string_view>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/di/Container.h"
#include "engine/di/Required.h"
#include "engine/reactive/Subscription.h"
#include "engine/ui/Button.h"
#include "game/core/GameStates.h"
#include "game/ui/StageStars.h"

namespace engine {
class Image;
class RectTransform;
}  // namespace engine

namespace game {

class DataManager;
class GameManager;
class ThirdPartyManager;
class ToggleButtonUI;

class LobbyUI : public engine::Component,
                public engine::Initializable,
                public engine::ClickReceiver {
 public:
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
  // The current stage's best, left to right, each tinted as earned or not (each optional).
  engine::Ref<engine::Image> _bestStar1;
  engine::Ref<engine::Image> _bestStar2;
  engine::Ref<engine::Image> _bestStar3;
  glm::vec4 _starEarnedColor{1.0f, 0.78f, 0.16f, 1.0f};
  glm::vec4 _starMissedColor{0.36f, 0.4f, 0.52f, 1.0f};

 private:
  void OnGameStateChange(GameStates gameState);
  // Both switches as the stored settings have them: on exactly when not disabled.
  void DrawSound();
  void DrawHaptic();
  void DrawBestStars();

  engine::Required<GameManager> _gameManager;
  engine::Required<ThirdPartyManager> _thirdPartyManager;
  engine::Required<DataManager> _dataManager;
  engine::Subscription stateSubscription_;
};

}  // namespace game
