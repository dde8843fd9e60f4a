// A picture for sprites and interface images: an image file of the assets, the part of it the
// picture takes (a sheet holds several pictures, so that they share one texture and draw in one
// batch), and the picture's size in pixels. Textures are made by the renderer when first drawn.
#pragma once

#include <glm/glm.hpp>
#include <string>

namespace engine {

struct Sprite {
  std::string id;
  std::string file;  // path under the assets folder
  int width = 0;
  int height = 0;
  glm::vec4 uvRect{0, 0, 1, 1};  // left, top, right, bottom of the picture in the file, 0..1

  // A point of the picture (0..1 across, 0..1 down) in the file's texture coordinates.
  glm::vec2 Uv(glm::vec2 unit) const {
    return glm::vec2(uvRect.x, uvRect.y) +
           unit * glm::vec2(uvRect.z - uvRect.x, uvRect.w - uvRect.y);
  }
};

}  // namespace engine
