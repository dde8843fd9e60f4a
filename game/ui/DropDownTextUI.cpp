/*
 * Each showing drops the rectangle below its saved offset and starts a relative tween that takes
 * the same distance back.
 */
#include "game/ui/DropDownTextUI.h"

#include "engine/tween/TweenSystem.h"
#include "engine/ui/RectTransform.h"

namespace game {

void DropDownTextUI::OnEnable() {
  engine::RectTransform* rect = _target.Get();
  if (!rect) return;
  if (!_initilized) {
    _origin = glm::vec3(rect->offset, 0.0f);
    _initilized = true;
  }
  rect->offset = glm::vec2(_origin) + glm::vec2(0.0f, kDrop);
  // An earlier rise left running would add its remaining movement to this one and carry the text
  // past its resting place.
  if (_tweener.IsActive()) _tweener.Kill();
  _tweener = engine::Tweens(*this)
                 .DoVec2([rect] { return rect->offset; },
                         [rect](glm::vec2 offset) { rect->offset = offset; },
                         glm::vec2(0.0f, -kDrop), kRiseSeconds, rect)
                 .SetRelative()
                 .SetAdditive();
}

}  // namespace game
