// An interface picture: a sprite drawn in its rectangle, tinted by a colour whose alpha fades it.
#pragma once

#include <glm/glm.hpp>
#include <memory>

#include "engine/assets/Sprite.h"
#include "engine/core/Component.h"

namespace engine {

class Image : public Component {
 public:
  std::shared_ptr<const Sprite> sprite;  // none: a plain rectangle of the colour
  glm::vec4 color{1, 1, 1, 1};
  // Whether a finger on the picture counts as a touch on the interface (and reaches a button).
  bool raycastTarget = true;
  // Draws the sprite at its own aspect ratio, centred in the rectangle, instead of filling it.
  bool preserveAspect = false;
  // Nine-slice borders in sprite pixels (left, top, right, bottom): the corners keep their size,
  // the edges stretch along one axis and the centre along both, so one rounded sprite draws a
  // button or a panel of any size. All zero: the sprite stretches as a whole.
  glm::vec4 slice{0};
  float sliceScale = 1;  // reference pixels per sprite pixel of the borders
};

}  // namespace engine
