/*
 * Derives the quad's local size from the sprite: 200 pixels at 100 per unit give 2.
 */
#include "engine/render/SpriteRenderer.h"

namespace engine {

glm::vec2 SpriteRenderer::LocalSize() const {
  if (!sprite || !(pixelsPerUnit > 0)) return {0, 0};
  return glm::vec2(static_cast<float>(sprite->width), static_cast<float>(sprite->height)) /
         pixelsPerUnit;
}

}  // namespace engine
