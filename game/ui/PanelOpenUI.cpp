#include "game/ui/PanelOpenUI.h"

#include "engine/core/Object.h"
#include "engine/tween/Ease.h"
#include "engine/tween/ObjectTweens.h"
#include "engine/tween/TweenSystem.h"
#include "engine/ui/Image.h"

namespace game {

void PanelOpenUI::OnEnable() {
  if (_scaleTween.IsActive()) _scaleTween.Kill();
  if (_dimTween.IsActive()) _dimTween.Kill();
  GetObject().SetLocalScale(glm::vec3(kStartScale));
  _scaleTween = engine::DoScale(GetObject(), 1.0f, kOpenSeconds).SetEase(engine::Ease::OutCubic);
  if (engine::Image* dim = _dim.Get()) {
    dim->color.a = 0;
    _dimTween = engine::Tweens(GetScene())
                    .DoFloat([dim] { return dim->color.a; }, [dim](float a) { dim->color.a = a; },
                             _dimAlpha, kOpenSeconds, dim);
  }
}

}  // namespace game
