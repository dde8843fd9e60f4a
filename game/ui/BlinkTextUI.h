// Makes a text pulse without end whenever it is shown: its alpha fades to 0.6 and its colour comes
// back, 0.9 s each way. Every showing restarts from the colour saved at the first one, so a text
// hidden mid-blink never comes back half faded.
#pragma once

#include <glm/glm.hpp>
#include <string_view>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/tween/Sequence.h"

namespace engine {
class Text;
}

namespace game {

class BlinkTextUI : public engine::Component {
 public:
  static constexpr float kFadedAlpha = 0.6f;
  static constexpr float kHalfBlinkSeconds = 0.9f;

  // Designer-set.
  engine::Ref<engine::Text> _target;

 protected:
  void OnEnable() override;
  // An endless blink must not outlive the effect that started it.
  void OnDestroy() override;

 private:
  // Hiding the text leaves the blink running; the next showing replaces it.
  engine::Sequence _sequence;
  glm::vec4 _originColor{1, 1, 1, 1};
  bool _initilized = false;
};

}  // namespace game
