// Places an interface element in its parent's rectangle: an anchor point in the parent (0..1 on
// each axis, y down), a pivot in the element, an offset and a size in reference pixels, and a
// scale. The object's local scale also scales the element (tweens of "scale" move it).
//
// With `anchorMax` set the element stretches: it spans from `anchor` to `anchorMax` of the
// parent, and `size` is added to that span (a negative size leaves a margin). The object's local
// position (reference pixels, y down, like `offset`) is added to the offset, so object move
// tweens move elements too; the local rotation about z turns the element about its pivot.
#pragma once

#include <glm/glm.hpp>
#include <optional>

#include "engine/core/Component.h"

namespace engine {

class RectTransform : public Component {
 public:
  glm::vec2 anchor{0.5f, 0.5f};
  glm::vec2 pivot{0.5f, 0.5f};
  glm::vec2 offset{0, 0};              // reference pixels from the anchor, y down
  glm::vec2 size{100, 100};            // reference pixels
  std::optional<glm::vec2> anchorMax;  // none: the element does not stretch
};

}  // namespace engine
