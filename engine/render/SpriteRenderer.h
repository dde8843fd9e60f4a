// Draws a sprite as a flat, double-sided quad in its object's local xy plane, centred on the
// object, tinted by a colour whose alpha fades it. Plain data for the renderer.
#pragma once

#include <glm/glm.hpp>
#include <memory>

#include "engine/assets/Sprite.h"
#include "engine/core/Component.h"

namespace engine {

class SpriteRenderer : public Component {
 public:
  // Size of the quad in local units: the sprite's pixels over `pixelsPerUnit` (0 without a
  // sprite). The object's scale scales it further.
  glm::vec2 LocalSize() const;

  std::shared_ptr<const Sprite> sprite;
  glm::vec4 color{1, 1, 1, 1};
  float pixelsPerUnit = 100;
  // Drawing order among sprites at the same depth: higher draws later (on top).
  int sortingOrder = 0;
};

}  // namespace engine
