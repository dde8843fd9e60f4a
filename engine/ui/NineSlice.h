// Where the quads of an interface picture go: one quad for a plain picture, nine for one with
// slice borders (Image::slice), whose corners keep their size while the edges stretch along one
// axis and the centre along both. Pure geometry, shared by the renderer and its tests.
#pragma once

#include <glm/glm.hpp>
#include <vector>

namespace engine {

class Image;

// One quad: where it goes (the element's own space) and the part of the sprite it shows (0..1
// across the sprite, before the sprite's own place in its texture).
struct SliceCell {
  glm::vec2 min, max, uvMin, uvMax;
};

// The quads of `image` drawn in [min, max]. Borders wider than the rectangle shrink together so
// that the corners meet instead of overlapping; without a sprite, or without borders, one quad.
std::vector<SliceCell> SliceCells(const Image& image, glm::vec2 min, glm::vec2 max);

}  // namespace engine
