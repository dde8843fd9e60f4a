// A picture for sprites and interface images: an image file of the assets and its size in
// pixels. Textures are made from it by the renderer when first drawn.
#pragma once

#include <string>

namespace engine {

struct Sprite {
  std::string id;
  std::string file;  // path under the assets folder
  int width = 0;
  int height = 0;
};

}  // namespace engine
