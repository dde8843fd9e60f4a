// Grows a text by 0.3 on each axis over 0.2 s whenever it is shown, from the local scale saved at
// its first showing, so that any number of showings ends at that scale + 0.3 and never more.
#pragma once

#include <glm/glm.hpp>
#include <string_view>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/tween/Tween.h"

namespace engine {
class Text;
}

namespace game {

class ScaleUpTextUI : public engine::Component {
 public:
  static constexpr float kGrowth = 0.3f;
  static constexpr float kGrowSeconds = 0.2f;

  // Designer-set.
  engine::Ref<engine::Text> _target;

 protected:
  void OnEnable() override;

 private:
  glm::vec3 _originScale{1};
  bool _initilized = false;
  engine::Tween _scaleTween;
};

}  // namespace game
