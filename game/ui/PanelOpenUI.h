// How a modal panel comes onto the screen: each time it is shown, the dim layer behind it fades
// in over the game and the panel settles from a little larger to its size, as if set down on
// the screen. Settling from larger keeps every spot of the final panel on the panel all along,
// so a tap made while it settles never falls through to the dim layer (which closes it). It
// drives the object it sits on (the panel's root, which holds the dim layer as a child).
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

  std::string_view TypeName() const override { return "PanelOpenUI"; }

  // Designer-set.
  engine::Ref<engine::Image> _dim;  // the layer that darkens the game behind the panel
  float _dimAlpha = 0.55f;          // its opacity once the panel is open

 protected:
  void OnEnable() override;

 private:
  engine::Tween _scaleTween;
  engine::Tween _dimTween;
};

}  // namespace game
