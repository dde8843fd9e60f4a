/*
 * On each enabling, puts the target back to its saved scale and starts a relative growth from
 * there; without a target it does nothing.
 */
#include "game/ui/ScaleUpTextUI.h"

#include "engine/tween/ObjectTweens.h"
#include "engine/ui/Text.h"

namespace game {

void ScaleUpTextUI::OnEnable() {
  engine::Text* text = _target.Get();
  if (!text) return;
  engine::Object& object = text->GetObject();
  // Saved once only: a later showing could read an already grown scale, 1.3 instead of 1.
  if (!_initilized) {
    _originScale = object.GetLocalScale();
    _initilized = true;
  }
  object.SetLocalScale(_originScale);
  if (_scaleTween.IsActive()) _scaleTween.Kill();
  _scaleTween =
      engine::DoScale(object, glm::vec3(kGrowth), kGrowSeconds).SetRelative().SetAdditive();
}

}  // namespace game
