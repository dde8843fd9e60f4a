// A switch drawn as a ball that slides between an "on" and an "off" mark, its colour showing the
// state. The marks are objects placed by their own (local) positions beside the ball: the ball
// slides to a mark's local position when they share a parent (so a panel that moves or scales
// meanwhile carries both), and to its world position otherwise.
#pragma once

#include <glm/glm.hpp>
#include <string_view>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"

namespace engine {
class Object;
}

namespace game {

class ToggleButtonUI : public engine::Component {
 public:
  static constexpr float kSlideSeconds = 0.3f;

  // Slides the ball to the mark of `isActive` (where that mark is now) and tints it, both over
  // the slide time. Tweens still running on the ball from an earlier draw go on.
  void Draw(bool isActive);

  const glm::vec4& ActiveColor() const { return _activeColor; }
  const glm::vec4& InActiveColor() const { return _inActiveColor; }

  // Designer-set (the scene). The ball carries the Image whose colour is tinted.
  engine::Ref<engine::Object> _activeBallPos;
  engine::Ref<engine::Object> _inActiveBallPos;
  engine::Ref<engine::Object> _ball;

 private:
  glm::vec4 _activeColor{123 / 255.0f, 172 / 255.0f, 21 / 255.0f, 1.0f};
  glm::vec4 _inActiveColor{143 / 255.0f, 145 / 255.0f, 149 / 255.0f, 1.0f};
};

}  // namespace game
