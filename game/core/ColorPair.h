// The colour scheme of a stage: the material of the background, basic balloons and roller, the
// colour of the progress display, and the colour of bursts and paint splashes.
#pragma once

#include <glm/glm.hpp>
#include <memory>

#include "engine/render/Material.h"

namespace game {

struct ColorPair {
  std::shared_ptr<const engine::Material> mainMaterial;
  glm::vec4 mainColor{1, 1, 1, 1};
  glm::vec4 opColor{1, 1, 1, 1};
};

}  // namespace game
