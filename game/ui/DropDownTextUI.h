// Brings a text into its place whenever it is shown: it appears 50 units below its resting place
// and rises into it over 0.2 s. The resting anchored position is saved at the first showing and
// every showing starts from it again, so quick repeated showings never drift.
//
// The rise moves the rectangle's anchored position (its offset), additively, so that it stacks on
// other moves of the same rectangle and always lands on the saved place. Interface y runs
// downwards: below is +y, rising is -y.
#pragma once

#include <glm/glm.hpp>
#include <string_view>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/tween/Tween.h"

namespace engine {
class RectTransform;
}

namespace game {

class DropDownTextUI : public engine::Component {
 public:
  static constexpr float kDrop = 50.0f;
  static constexpr float kRiseSeconds = 0.2f;

  // Designer-set.
  engine::Ref<engine::RectTransform> _target;

 protected:
  void OnEnable() override;

 private:
  glm::vec3 _origin{0};  // the anchored position at the first showing, z = 0
  bool _initilized = false;
  engine::Tween _tweener;
};

}  // namespace game
