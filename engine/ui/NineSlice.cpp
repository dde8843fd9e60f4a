/*
 * Cuts the rectangle and the sprite at matching lines, two per axis, and pairs the strips into
 * quads row by row.
 */
#include "engine/ui/NineSlice.h"

#include "engine/assets/Sprite.h"
#include "engine/ui/Image.h"

namespace engine {

std::vector<SliceCell> SliceCells(const Image& image, glm::vec2 min, glm::vec2 max) {
  const Sprite* sprite = image.sprite.get();
  const glm::vec4 slice = image.slice;
  // The size checks also keep the divisions by `pixels` below from dividing by zero.
  if (!sprite || sprite->width <= 0 || sprite->height <= 0 || slice == glm::vec4(0))
    return {{min, max, {0, 0}, {1, 1}}};
  const glm::vec2 pixels(sprite->width, sprite->height);
  glm::vec4 edge = slice * image.sliceScale;  // left, top, right, bottom in own space
  const glm::vec2 room = glm::abs(max - min);
  // Borders of 30 and 30 in a room of 40 scale by 40/60 to 20 each, leaving the middle column no
  // width.
  const float fitX = edge.x + edge.z > room.x ? room.x / (edge.x + edge.z) : 1.0f;
  const float fitY = edge.y + edge.w > room.y ? room.y / (edge.y + edge.w) : 1.0f;
  edge *= glm::vec4(fitX, fitY, fitX, fitY);
  const float xs[4] = {min.x, min.x + edge.x, max.x - edge.z, max.x};
  const float ys[4] = {min.y, min.y + edge.y, max.y - edge.w, max.y};
  // Taken from the unscaled slice, so shrunken borders still show their whole part of the sprite.
  const float us[4] = {0, slice.x / pixels.x, 1 - slice.z / pixels.x, 1};
  const float vs[4] = {0, slice.y / pixels.y, 1 - slice.w / pixels.y, 1};
  std::vector<SliceCell> cells;
  for (int row = 0; row < 3; ++row)
    for (int column = 0; column < 3; ++column)
      cells.push_back({{xs[column], ys[row]},
                       {xs[column + 1], ys[row + 1]},
                       {us[column], vs[row]},
                       {us[column + 1], vs[row + 1]}});
  return cells;
}

}  // namespace engine
