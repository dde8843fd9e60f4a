/*
 * Each showing resets the text to its saved colour and builds a new endless two-step sequence:
 * alpha down, then the whole colour back.
 */
#include "game/ui/BlinkTextUI.h"

#include "engine/tween/TweenSystem.h"
#include "engine/ui/Text.h"

namespace game {

void BlinkTextUI::OnEnable() {
  engine::Text* text = _target.Get();
  if (!text) return;
  if (!_initilized) {
    _originColor = text->color;
    _initilized = true;
  }
  text->color = _originColor;
  // Two endless blinks would both write this text's alpha, so the old one ends before its
  // replacement is built.
  if (_sequence.IsActive()) _sequence.Kill();

  engine::TweenSystem& tweens = engine::Tweens(*this);
  const engine::Tween fade =
      tweens.DoFloat([text] { return text->color.a; }, [text](float a) { text->color.a = a; },
                     kFadedAlpha, kHalfBlinkSeconds, text);
  const engine::Tween back =
      tweens.DoVec4([text] { return text->color; }, [text](glm::vec4 c) { text->color = c; },
                    _originColor, kHalfBlinkSeconds, text);
  _sequence = tweens.NewSequence(text);
  _sequence.Append(fade).Append(back).SetLoops(-1);
}

void BlinkTextUI::OnDestroy() {
  if (_sequence.IsActive()) _sequence.Kill();
}

}  // namespace game
