#include "game/ui/ToggleButtonUI.h"

#include "engine/core/Object.h"
#include "engine/tween/ObjectTweens.h"
#include "engine/ui/Image.h"

namespace game {

void ToggleButtonUI::Draw(bool isActive) {
  engine::Object* ball = _ball.Get();
  engine::Object* mark = isActive ? _activeBallPos.Get() : _inActiveBallPos.Get();
  if (!ball || !mark) return;
  // Ball and marks side by side (the usual build) slide in their parent's space, so that the
  // ball still ends on its mark when the panel around them is moving or scaling as it opens.
  if (ball->GetParent() == mark->GetParent()) {
    engine::DoLocalMove(*ball, mark->GetLocalPosition(), kSlideSeconds);
  } else {
    engine::DoMove(*ball, mark->GetWorldPosition(), kSlideSeconds);
  }
  if (engine::Image* image = ball->GetComponent<engine::Image>()) {
    engine::Tweens(*this).DoVec4([image] { return image->color; },
                                 [image](glm::vec4 c) { image->color = c; },
                                 isActive ? _activeColor : _inActiveColor, kSlideSeconds, image);
  }
}

}  // namespace game
