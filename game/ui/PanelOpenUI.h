// How a modal panel comes onto the screen and leaves it: each time it is shown, a dim layer
// fades in over the game and the panel settles from a little larger to its size, as if set down
// on the screen; when it is hidden the panel is gone at once (its buttons answer no more) and the
// dim layer fades out after it. Settling from larger keeps every spot of the final panel on the
// panel all along, so a tap made while it settles never falls through to the panel's backdrop
// (which closes it). The dim layer is a picture of its own drawn just before the panel, outside
// it, so that it can outlive the panel's hiding; it takes no touches.
#pragma once

#include <string_view>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/tween/Tween.h"

namespace engine {
class Image;
}

namespace game {

class PanelOpenUI : public engine::Component {
 public:
  static constexpr float kStartScale = 1.1f;
  static constexpr float kOpenSeconds = 0.25f;
  static constexpr float kCloseSeconds = 0.2f;

  // Designer-set.
  engine::Ref<engine::Image> _dim;  // the layer that darkens the game behind the panel
  float _dimAlpha = 0.55f;          // its opacity once the panel is open

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  void FadeDim(float alpha, float seconds, bool hideAfter);

  engine::Tween _scaleTween;
  engine::Tween _dimTween;
};

}  // namespace game
