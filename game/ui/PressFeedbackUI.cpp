/*
 * Polls the button beside it on each update and starts a scale tween only when the pressed state
 * differs from the one remembered in _pressed.
 */
#include "game/ui/PressFeedbackUI.h"

#include "engine/core/Object.h"
#include "engine/di/Container.h"
#include "engine/tween/Ease.h"
#include "engine/tween/ObjectTweens.h"
#include "engine/ui/Button.h"
#include "game/feedback/AudioHandler.h"

namespace game {

void PressFeedbackUI::Inject(engine::Container& container) {
  _audio = container.TryResolve<AudioHandler>();
}

void PressFeedbackUI::OnUpdate() {
  const engine::Button* button = GetObject().GetComponent<engine::Button>();
  // A missing button counts as not pressed.
  const bool pressed = button && button->IsPressed();
  if (pressed != _pressed) Animate(pressed);
}

void PressFeedbackUI::OnDisable() {
  if (_tween.IsActive()) _tween.Kill();
  if (_pressed) GetObject().SetLocalScale(glm::vec3(1));
  _pressed = false;
}

void PressFeedbackUI::Animate(bool pressed) {
  // Remembered at once, so the next update sees no change and does not restart the tween or the
  // sound.
  _pressed = pressed;
  if (pressed && _audio) _audio->Play_button();
  if (_tween.IsActive()) _tween.Kill();
  _tween =
      pressed
          ? engine::DoScale(GetObject(), kPressedScale, kDownSeconds).SetEase(engine::Ease::OutQuad)
          : engine::DoScale(GetObject(), 1.0f, kUpSeconds).SetEase(engine::Ease::OutBack);
}

}  // namespace game
