// Image files read for textures: the dimensions a file declares are checked before its pixels are
// decoded, so a small file that asks for a picture of gigabytes is one line, not the memory.
#include <gtest/gtest.h>
#include <stb_image_write.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/render/Texture.h"
#include "support/RunProgram.h"
#include "support/TempDir.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

fs::path WritePng(const fs::path& file, int width, int height, int channels = 4) {
  const std::vector<unsigned char> pixels(static_cast<size_t>(width) * height * channels, 200);
  EXPECT_TRUE(
      stbi_write_png(file.c_str(), width, height, channels, pixels.data(), width * channels));
  return file;
}

// A real 1 x 1 grey PNG whose header then declares `width` x `height`: what a hostile file looks
// like (the few bytes of pixel data would never fill it; a decoder that trusted the header would
// have reserved the whole picture first, four bytes a pixel). Grey, one byte a pixel, keeps it
// under the decoder's own limit of a gigabyte.
fs::path WriteDeclaredPng(const fs::path& file, std::uint32_t width, std::uint32_t height) {
  WritePng(file, 1, 1, 1);
  std::string bytes = testsupport::ReadWholeFile(file);
  // The signature (8 bytes), the header chunk's length and type (8), then width and height,
  // big-endian.
  for (int i = 0; i < 4; ++i) {
    bytes[16 + i] = static_cast<char>(width >> (24 - 8 * i));
    bytes[20 + i] = static_cast<char>(height >> (24 - 8 * i));
  }
  std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
  return file;
}

TEST(ImageFile, DimensionsBeyondTheLimitAreRefusedBeforeDecoding) {
  testsupport::TempDir dir;
  std::ofstream(dir / "text.png", std::ios::binary) << "just text";
  const std::string refused = " on a side are refused";
  struct Case {
    const char* what;
    fs::path file;
    int maxSide;
    std::string message;  // after the file's name; empty: it loads
    glm::ivec2 size{0, 0};
  };
  const Case cases[] = {
      {"declares 20000 x 20000", WriteDeclaredPng(dir / "huge.png", 20000, 20000), kMaxImageSide,
       ": 20000 x 20000 pixels; images larger than 4096" + refused},
      {"declares one side too long", WriteDeclaredPng(dir / "tall.png", 1, 70000), kMaxImageSide,
       ": 1 x 70000 pixels; images larger than 4096" + refused},
      {"a real image one pixel too wide", WritePng(dir / "wide.png", 4097, 1), kMaxImageSide,
       ": 4097 x 1 pixels; images larger than 4096" + refused},
      {"a real image at the limit",
       WritePng(dir / "edge.png", 4096, 2),
       kMaxImageSide,
       "",
       {4096, 2}},
      // The texture cache passes a smaller limit when the GL context takes less.
      {"beyond a smaller limit", WritePng(dir / "small.png", 32, 8), 16,
       ": 32 x 8 pixels; images larger than 16" + refused},
      {"not an image", dir / "text.png", kMaxImageSide, ": cannot read the image ("},
      {"missing", dir / "missing.png", kMaxImageSide,
       ": cannot read the image (cannot open: No such file or directory)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ImagePixels image;
    std::string error;
    const bool loaded = LoadImageFile(c.file, image, error, c.maxSide);
    if (c.message.empty()) {
      ASSERT_TRUE(loaded) << error;
      EXPECT_EQ(image.size, c.size);
      EXPECT_EQ(image.rgba.size(), static_cast<size_t>(c.size.x) * c.size.y * 4);
      continue;
    }
    EXPECT_FALSE(loaded);
    EXPECT_EQ(error.rfind(c.file.string() + c.message, 0), 0u) << error;
    EXPECT_TRUE(image.rgba.empty());
  }
}

}  // namespace
}  // namespace engine
