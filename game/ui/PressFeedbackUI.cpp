#include "game/ui/PressFeedbackUI.h"

#include "engine/core/Object.h"
#include "engine/tween/Ease.h"
#include "engine/tween/ObjectTweens.h"
#include "engine/ui/Button.h"

namespace game {

void PressFeedbackUI::OnUpdate() {
  const engine::Button* button = GetObject().GetComponent<engine::Button>();
  const bool pressed = button && button->IsPressed();
  if (pressed != _pressed) Animate(pressed);
}

void PressFeedbackUI::OnDisable() {
  if (_tween.IsActive()) _tween.Kill();
  if (_pressed) GetObject().SetLocalScale(glm::vec3(1));
  _pressed = false;
}

void PressFeedbackUI::Animate(bool pressed) {
  _pressed = pressed;
  if (_tween.IsActive()) _tween.Kill();
  _tween =
      pressed
          ? engine::DoScale(GetObject(), kPressedScale, kDownSeconds).SetEase(engine::Ease::OutQuad)
          : engine::DoScale(GetObject(), 1.0f, kUpSeconds).SetEase(engine::Ease::OutBack);
}

}  // namespace game
