// A screenshot read back for pixel checks: regions and colours with a tolerance, so a check stays
// true when antialiasing, lighting or a font's hinting move a few pixels.
#pragma once

#include <stb/stb_image.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <glm/glm.hpp>
#include <string>
#include <vector>

namespace testsupport {

struct PixelRegion {
  int x0, y0, x1, y1;  // window pixels, top-left origin, x1/y1 exclusive
};

class PngImage {
 public:
  // An empty image (Width() == 0) when the file is missing or not a picture.
  static PngImage Load(const std::filesystem::path& file) {
    PngImage image;
    int channels = 0;
    unsigned char* pixels =
        stbi_load(file.string().c_str(), &image.width_, &image.height_, &channels, 4);
    if (!pixels) return {};
    image.rgba_.assign(pixels, pixels + static_cast<size_t>(image.width_) * image.height_ * 4);
    stbi_image_free(pixels);
    return image;
  }

  int Width() const { return width_; }
  int Height() const { return height_; }

  glm::ivec3 At(int x, int y) const {
    const size_t i = (static_cast<size_t>(y) * width_ + x) * 4;
    return {rgba_[i], rgba_[i + 1], rgba_[i + 2]};
  }

  // The share (0..1) of the region's pixels within `tolerance` of `colour` on every channel.
  double ShareNear(PixelRegion region, glm::ivec3 colour, int tolerance = 24) const {
    region.x0 = std::clamp(region.x0, 0, width_);
    region.x1 = std::clamp(region.x1, 0, width_);
    region.y0 = std::clamp(region.y0, 0, height_);
    region.y1 = std::clamp(region.y1, 0, height_);
    long near = 0, total = 0;
    for (int y = region.y0; y < region.y1; ++y)
      for (int x = region.x0; x < region.x1; ++x) {
        const glm::ivec3 d = glm::abs(At(x, y) - colour);
        near += d.r <= tolerance && d.g <= tolerance && d.b <= tolerance;
        ++total;
      }
    return total ? static_cast<double>(near) / total : 0.0;
  }

  // The share of the region's pixels brighter than `level` on every channel (white text, panels).
  double ShareBrighterThan(PixelRegion region, int level) const {
    long bright = 0, total = 0;
    for (int y = std::max(region.y0, 0); y < std::min(region.y1, height_); ++y)
      for (int x = std::max(region.x0, 0); x < std::min(region.x1, width_); ++x) {
        const glm::ivec3 c = At(x, y);
        bright += c.r > level && c.g > level && c.b > level;
        ++total;
      }
    return total ? static_cast<double>(bright) / total : 0.0;
  }

 private:
  int width_ = 0;
  int height_ = 0;
  std::vector<unsigned char> rgba_;
};

// "#RRGGBB" as 0..255 channels.
inline glm::ivec3 HexColour(const std::string& hex) {
  const long value = std::strtol(hex.c_str() + 1, nullptr, 16);
  return {(value >> 16) & 0xFF, (value >> 8) & 0xFF, value & 0xFF};
}

}  // namespace testsupport
