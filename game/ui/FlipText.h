// A count label ("FLIP +3") that rises from where it is placed, fades its main text and removes
// its object, 1.1 s after EffectText. Higher counts show bigger, from 0.7 up to 1.3.
#pragma once

#include <string_view>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"

namespace engine {
class Text;
}

namespace game {

class FlipText : public engine::Component {
 public:
  static constexpr float kRise = 100.0f;  // interface y runs downwards: rising is -y
  static constexpr float kRiseSeconds = 0.8f;
  static constexpr float kFadeSeconds = 0.3f;

  // Shows the count and plays the rise, the fade and the removal.
  void EffectText(int cnt);

  // The label's scale for a count: cnt / 10 + 0.5, kept within 0.7 .. 1.3.
  static float ScaleFor(int cnt);

  // Designer-set. The outer text shows the same words and stays fully visible to the end.
  engine::Ref<engine::Text> _text;
  engine::Ref<engine::Text> _outerText;
};

}  // namespace game
