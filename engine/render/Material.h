// A surface look shared by the meshes that use it: a base colour and simple lighting terms.
// Materials are designer data, loaded once and never changed; renderers refer to them.
#pragma once

#include <glm/glm.hpp>
#include <string>

namespace engine {

struct Material {
  std::string id;
  glm::vec4 color{1, 1, 1, 1};
  float shininess = 16;   // specular exponent
  float specular = 0.2f;  // strength of the highlight
  bool unlit = false;     // drawn in its flat colour, without lighting
};

}  // namespace engine
