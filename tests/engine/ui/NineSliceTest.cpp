#include "engine/ui/NineSlice.h"

#include <gtest/gtest.h>

#include <memory>

#include "engine/assets/Sprite.h"
#include "engine/ui/Image.h"

namespace engine {
namespace {

std::shared_ptr<const Sprite> SpriteOf(int width, int height) {
  auto sprite = std::make_shared<Sprite>();
  sprite->width = width;
  sprite->height = height;
  return sprite;
}

// Contract: a plain picture is one quad over the whole sprite; a sliced one is nine, whose
// corners keep the borders' size (times sliceScale) and show the sprite's corners, and whose
// borders shrink together when the rectangle is too small for them.
TEST(NineSlice, CornersKeepTheirSizeAndEdgesStretch) {
  struct Case {
    const char* name;
    glm::vec4 slice;
    float sliceScale;
    glm::vec2 size;              // of the rectangle, from (0, 0)
    size_t cells;                // 1 or 9
    glm::vec2 topLeftCornerMax;  // where the first cell ends
    glm::vec2 topLeftUvMax;
  };
  const Case cases[] = {
      {"no borders: one quad", {0, 0, 0, 0}, 1, {300, 100}, 1, {300, 100}, {1, 1}},
      {"borders in a large rectangle",
       {40, 40, 40, 44},
       1,
       {300, 160},
       9,
       {40, 40},
       {40 / 96.f, 40 / 96.f}},
      {"borders drawn at half size",
       {40, 40, 40, 44},
       0.5f,
       {300, 160},
       9,
       {20, 20},
       {40 / 96.f, 40 / 96.f}},
      {"a rectangle narrower than its borders",
       {40, 40, 40, 44},
       1,
       {40, 160},
       9,
       {20, 40},
       {40 / 96.f, 40 / 96.f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Image image;
    image.sprite = SpriteOf(96, 96);
    image.slice = c.slice;
    image.sliceScale = c.sliceScale;
    const std::vector<SliceCell> cells = SliceCells(image, {0, 0}, c.size);
    ASSERT_EQ(cells.size(), c.cells);
    EXPECT_EQ(cells.front().min, glm::vec2(0, 0));
    EXPECT_EQ(cells.front().uvMin, glm::vec2(0, 0));
    EXPECT_NEAR(cells.front().max.x, c.topLeftCornerMax.x, 1e-4f);
    EXPECT_NEAR(cells.front().max.y, c.topLeftCornerMax.y, 1e-4f);
    EXPECT_NEAR(cells.front().uvMax.x, c.topLeftUvMax.x, 1e-5f);
    EXPECT_NEAR(cells.front().uvMax.y, c.topLeftUvMax.y, 1e-5f);
    // The cells tile the rectangle exactly: the last one ends at its far corner.
    EXPECT_EQ(cells.back().max, c.size);
    EXPECT_EQ(cells.back().uvMax, glm::vec2(1, 1));
    for (const SliceCell& cell : cells) {
      EXPECT_LE(cell.min.x, cell.max.x);
      EXPECT_LE(cell.min.y, cell.max.y);
    }
  }
}

TEST(NineSlice, APictureWithoutASpriteIsOneQuadOfItsColour) {
  Image image;
  image.slice = {40, 40, 40, 44};
  const std::vector<SliceCell> cells = SliceCells(image, {-10, -5}, {10, 5});
  ASSERT_EQ(cells.size(), 1u);
  EXPECT_EQ(cells[0].min, glm::vec2(-10, -5));
  EXPECT_EQ(cells[0].max, glm::vec2(10, 5));
}

}  // namespace
}  // namespace engine
