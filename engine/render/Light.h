// Scene lighting and the sky behind it, as designer components: one directional light (its
// object's forward axis is the way the light travels) with the ambient term, and the colour the
// camera clears to. Without them the renderer uses its defaults.
#pragma once

#include <glm/glm.hpp>

#include "engine/core/Component.h"

namespace engine {

class DirectionalLight : public Component {
 public:
  glm::vec4 color{1, 1, 1, 1};
  float intensity = 0.85f;
  glm::vec4 ambient{0.42f, 0.44f, 0.48f, 1};
};

// On the camera's object: what shows where nothing is drawn.
class CameraBackground : public Component {
 public:
  glm::vec4 color{0.93f, 0.95f, 0.98f, 1};
};

}  // namespace engine
