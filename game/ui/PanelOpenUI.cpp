/*
 * Runs two tweens side by side, the panel's scale and the dim layer's opacity, started on enable
 * and replaced or ended on disable. Each is killed before its successor starts, so that quick
 * opening and closing never leaves two tweens writing the same value.
 */
#include "game/ui/PanelOpenUI.h"

#include "engine/core/Object.h"
#include "engine/tween/Ease.h"
#include "engine/tween/ObjectTweens.h"
#include "engine/tween/TweenSystem.h"
#include "engine/ui/Image.h"

namespace game {

void PanelOpenUI::OnEnable() {
  if (_scaleTween.IsActive()) _scaleTween.Kill();
  GetObject().SetLocalScale(glm::vec3(kStartScale));
  _scaleTween = engine::DoScale(GetObject(), 1.0f, kOpenSeconds).SetEase(engine::Ease::OutCubic);
  if (engine::Image* dim = _dim.Get()) {
    // Made transparent before it is shown, so an opacity left from an earlier fade does not flash
    // up.
    dim->color.a = 0;
    dim->GetObject().SetActive(true);
  }
  FadeDim(_dimAlpha, kOpenSeconds, false);
}

void PanelOpenUI::OnDisable() {
  if (_scaleTween.IsActive()) _scaleTween.Kill();
  // A panel hidden while still settling, say at 1.05, is left at its full size.
  GetObject().SetLocalScale(glm::vec3(1));
  FadeDim(0, kCloseSeconds, true);
}

void PanelOpenUI::FadeDim(float alpha, float seconds, bool hideAfter) {
  if (_dimTween.IsActive()) _dimTween.Kill();
  engine::Image* dim = _dim.Get();
  if (!dim) return;
  // Owned by the dim picture, not by this component: the fade-out runs on after the panel (and
  // with it this component) is hidden.
  _dimTween = engine::Tweens(GetScene())
                  .DoFloat([dim] { return dim->color.a; }, [dim](float a) { dim->color.a = a; },
                           alpha, seconds, dim);
  if (hideAfter) {
    // The callback looks the object up through the Ref when the fade ends and does nothing if that
    // gives null.
    engine::Ref<engine::Object> object(&dim->GetObject());
    _dimTween.OnComplete([object] {
      if (engine::Object* o = object.Get()) o->SetActive(false);
    });
  }
}

}  // namespace game
