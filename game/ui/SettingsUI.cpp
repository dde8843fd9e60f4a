/*
 * Shows each switch in the state held by the service hub and flips that state on a click. Control
 * runs in a loop: a click sets the hub's value, the subscription made in Initialize calls the
 * matching draw method, and the shared helper shows or hides the named pieces. Inject has to run
 * before Initialize, which already reads the hub.
 */
#include "game/ui/SettingsUI.h"

#include <iostream>

#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "engine/ui/RectTransform.h"
#include "game/services/ThirdPartyManager.h"

namespace game {

namespace {

void SetShown(engine::Object* object, bool shown) {
  // Takes the result of a lookup by name directly, so a piece absent from the scene is skipped.
  if (object) object->SetActive(shown);
}

// The on pieces show while the feature is enabled, the off pieces while it is disabled.
void DrawSwitch(engine::RectTransform* setting, bool isDisabled) {
  if (!setting) return;
  engine::Object& root = setting->GetObject();
  SetShown(root.Find("On"), !isDisabled);
  SetShown(root.Find("Off"), isDisabled);
  // The slide has its own "On" and "Off", so they are looked up from it and not from the root.
  if (engine::Object* slide = root.Find("Slide")) {
    SetShown(slide->Find("On"), !isDisabled);
    SetShown(slide->Find("Off"), isDisabled);
  }
}

}  // namespace

void SettingsUI::Inject(engine::Container& container) {
  _thirdPartyManager.Resolve(container);
}

void SettingsUI::Initialize() {
  hapticSubscription_ =
      _thirdPartyManager->hapticDisabled.Subscribe([this](bool d) { DrawHapticBtn(d); });
  soundSubscription_ =
      _thirdPartyManager->soundDisabled.Subscribe([this](bool d) { DrawSoundBtn(d); });
}

void SettingsUI::DrawHapticBtn(bool isDisabled) {
  DrawSwitch(_hapticSetting.Get(), isDisabled);
}

void SettingsUI::DrawSoundBtn(bool isDisabled) {
  DrawSwitch(_soundSetting.Get(), isDisabled);
}

// The redraw comes through the subscription.
void SettingsUI::OnClickSoundBtn() {
  _thirdPartyManager->soundDisabled.Set(!_thirdPartyManager->soundDisabled.Value());
}

void SettingsUI::OnClickHapticBtn() {
  _thirdPartyManager->hapticDisabled.Set(!_thirdPartyManager->hapticDisabled.Value());
}

void SettingsUI::OnClickClose() {
  // Only hides the object: the subscriptions and the hub's values are left as they are.
  GetObject().SetActive(false);
}

void SettingsUI::OnClick(std::string_view method, std::string_view /*argument*/) {
  // The comparison is exact, case included, so renaming a handler here also means changing the
  // button's binding.
  if (method == "OnClickSoundBtn") {
    OnClickSoundBtn();
  } else if (method == "OnClickHapticBtn") {
    OnClickHapticBtn();
  } else if (method == "OnClickClose") {
    OnClickClose();
  } else {
    engine::Log(engine::LogLevel::Warning)
        << "SettingsUI: a button is bound to the unknown method \"" << method << "\"\n";
  }
}

}  // namespace game
