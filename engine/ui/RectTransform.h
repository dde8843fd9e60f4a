// Places an interface element in its parent's rectangle: an anchor point in the parent (0..1 on
// each axis, y down), a pivot in the element, an offset and a size in reference pixels, and a
// scale. The object's local scale also scales the element (tweens of "scale" move it).
#pragma once

#include <glm/glm.hpp>
#include <string_view>

#include "engine/core/Component.h"

namespace engine {

class RectTransform : public Component {
 public:
  std::string_view TypeName() const override { return "RectTransform"; }

  glm::vec2 anchor{0.5f, 0.5f};
  glm::vec2 pivot{0.5f, 0.5f};
  glm::vec2 offset{0, 0};       // reference pixels from the anchor, y down
  glm::vec2 size{100, 100};     // reference pixels
};

}  // namespace engine
