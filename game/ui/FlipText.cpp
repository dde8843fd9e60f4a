/*
 * Writes the count to both texts, scales the object and plays one sequence that moves it, fades it
 * and finally destroys it, so each label serves a single call.
 */
#include "game/ui/FlipText.h"

#include <algorithm>
#include <string>

#include "engine/core/Scene.h"
#include "engine/tween/ObjectTweens.h"
#include "engine/ui/Text.h"

namespace game {

float FlipText::ScaleFor(int cnt) {
  // A count of 3 gives 0.8; counts up to 2 stay at 0.7 and counts from 8 up stay at 1.3.
  return std::clamp(static_cast<float>(cnt) / 10.0f + 0.5f, 0.7f, 1.3f);
}

void FlipText::EffectText(int cnt) {
  const std::string label = "FLIP +" + std::to_string(cnt);
  engine::Text* text = _text.Get();
  if (text) text->text = label;
  if (engine::Text* outer = _outerText.Get()) outer->text = label;

  engine::Object& object = GetObject();
  object.SetLocalScale(glm::vec3(ScaleFor(cnt)));

  engine::TweenSystem& tweens = engine::Tweens(*this);
  engine::Sequence sequence = tweens.NewSequence(object);
  sequence.Append(engine::DoMove(object, glm::vec3(0.0f, -kRise, 0.0f), kRiseSeconds)
                      .SetRelative()
                      .SetAdditive());
  if (text) {
    sequence.Append(tweens.DoFloat([text] { return text->color.a; },
                                   [text](float a) { text->color.a = a; }, 0.0f, kFadeSeconds,
                                   text));
  } else {
    // Without a main text the wait takes the fade's place, so the removal still comes at 1.1 s.
    sequence.AppendInterval(kFadeSeconds);
  }
  // The sequence ends quietly with the label, so the removal never runs on a label that is gone.
  sequence.OnComplete([this] { GetScene().Destroy(GetObject()); });
}

}  // namespace game
