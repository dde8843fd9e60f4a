// A settings panel whose sound and vibration switches are drawn with named pieces: under each
// switch rectangle "On" and "Slide/On" show the feature switched on, "Off" and "Slide/Off" show it
// switched off. It follows the service hub's switches from any source (the lobby's included);
// its own buttons flip them. Nothing here shows the panel; its close button hides it.
#pragma once

#include <string_view>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/di/Container.h"
#include "engine/di/Required.h"
#include "engine/reactive/Subscription.h"
#include "engine/ui/Button.h"

namespace engine {
class RectTransform;
}

namespace game {

class ThirdPartyManager;

class SettingsUI : public engine::Component,
                   public engine::Initializable,
                   public engine::ClickReceiver {
 public:
  std::string_view TypeName() const override { return "SettingsUI"; }
  void Inject(engine::Container& container) override;
  // Follows the hub's two switches; each subscription draws the current value at once.
  void Initialize() override;

  void OnClickSoundBtn();
  void OnClickHapticBtn();
  void OnClickClose();
  // The buttons' designer bindings: "OnClickSoundBtn", "OnClickHapticBtn", "OnClickClose".
  void OnClick(std::string_view method, std::string_view argument) override;

  // Designer-set (the scene). Each has children "On", "Off" and "Slide" (with "On" and "Off").
  engine::Ref<engine::RectTransform> _soundSetting;
  engine::Ref<engine::RectTransform> _hapticSetting;

 private:
  void DrawHapticBtn(bool isDisabled);
  void DrawSoundBtn(bool isDisabled);

  engine::Required<ThirdPartyManager> _thirdPartyManager;
  engine::Subscription hapticSubscription_;
  engine::Subscription soundSubscription_;
};

}  // namespace game
