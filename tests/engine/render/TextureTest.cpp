// Textures uploaded with mipmaps carry the whole chain of smaller levels down to 1 x 1, each
// texel the mean of the 2 x 2 block above it, on a real GL context.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GlTestSupport.h"
#include "engine/render/Gl.h"
#include "engine/render/Texture.h"

namespace engine {
namespace {

struct Level {
  glm::ivec2 size;
  std::vector<unsigned char> rgba;
};

std::vector<Level> ReadLevels(GLuint id) {
  std::vector<Level> levels;
  glBindTexture(GL_TEXTURE_2D, id);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  for (int level = 0; level < 16; ++level) {
    Level l;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_WIDTH, &l.size.x);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_HEIGHT, &l.size.y);
    if (l.size.x == 0 || l.size.y == 0) break;
    l.rgba.resize(static_cast<size_t>(l.size.x) * l.size.y * 4);
    glGetTexImage(GL_TEXTURE_2D, level, GL_RGBA, GL_UNSIGNED_BYTE, l.rgba.data());
    levels.push_back(std::move(l));
  }
  return levels;
}

// A picture whose red channel is its texel's index times `step`, the other channels fixed.
ImagePixels Ramp(glm::ivec2 size, int step) {
  ImagePixels image;
  image.size = size;
  for (int i = 0; i < size.x * size.y; ++i)
    image.rgba.insert(image.rgba.end(), {static_cast<unsigned char>(i * step), 40, 200, 255});
  return image;
}

TEST(TextureUpload, MipmapsReachOneTexelAndAverageEachBlock) {
  ASSERT_TRUE(testing::SharedTestWindow());
  struct Case {
    glm::ivec2 size;
    int step;
    std::vector<glm::ivec2> levelSizes;
    std::vector<int> level1Red;  // red of level 1, row by row
  };
  const Case cases[] = {
      // 4 x 2: reds 0 10 20 30 / 40 50 60 70; blocks (0,10,40,50) and (20,30,60,70).
      {{4, 2}, 10, {{4, 2}, {2, 1}, {1, 1}}, {25, 45}},
      // Odd width: the last column folds into nothing (sizes round down, as GL's do).
      {{5, 2}, 10, {{5, 2}, {2, 1}, {1, 1}}, {30, 50}},
      // A single row halves along its length only.
      {{4, 1}, 20, {{4, 1}, {2, 1}, {1, 1}}, {10, 50}},
      {{1, 1}, 0, {{1, 1}}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.size.x) + " x " + std::to_string(c.size.y));
    const Texture texture = TextureCache::Upload(Ramp(c.size, c.step), true);
    const std::vector<Level> levels = ReadLevels(texture.id);
    ASSERT_EQ(levels.size(), c.levelSizes.size());
    for (size_t i = 0; i < levels.size(); ++i) EXPECT_EQ(levels[i].size, c.levelSizes[i]);
    if (levels.size() > 1) {
      std::vector<int> red;
      for (size_t i = 0; i < levels[1].rgba.size(); i += 4) {
        red.push_back(levels[1].rgba[i]);
        EXPECT_EQ(levels[1].rgba[i + 1], 40);
        EXPECT_EQ(levels[1].rgba[i + 2], 200);
        EXPECT_EQ(levels[1].rgba[i + 3], 255);
      }
      EXPECT_EQ(red, c.level1Red);
    }
    glDeleteTextures(1, &texture.id);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  }
}

}  // namespace
}  // namespace engine
