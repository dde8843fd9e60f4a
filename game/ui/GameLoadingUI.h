// The loading screen: present from the start, it publishes the first game state at its first
// frame and hands over to the lobby after its loading time, fading the logo in meanwhile.
#pragma once

#include <string_view>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/di/Required.h"
#include "engine/reactive/Subscription.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Image.h"
#include "game/core/GameStates.h"

namespace engine {
class Display;
}

namespace game {

class GameManager;

class GameLoadingUI : public engine::Component {
 public:
  std::string_view TypeName() const override { return "GameLoadingUI"; }
  void Inject(engine::Container& container) override;

  // Designer-set.
  engine::Ref<engine::Image> _logoImage;
  engine::Ref<engine::Object> _panel;  // the part of the screen that is shown and hidden
  float _loadingTime = 1.0f;

 protected:
  void OnCreate() override;
  void OnStart() override;

 private:
  void OnGameStateChange(GameStates state);

  engine::Required<GameManager> _gameManager;
  engine::Required<engine::Display> display_;
  engine::Subscription stateSubscription_;
  engine::Tween logoFade_;
};

}  // namespace game
