// GL textures made from the assets' PNG files (and a few the renderer makes itself), cached by
// file. A file that cannot be read, or one larger than the GL context or kMaxImageSide takes, is
// reported once and drawn as plain white from then on.
#pragma once

#include "engine/render/Gl.h"

#include <filesystem>
#include <glm/glm.hpp>
#include <string>
#include <unordered_map>
#include <vector>

namespace engine {

struct Texture {
  GLuint id = 0;
  glm::ivec2 size{1, 1};
};

// RGBA pixels, top row first.
struct ImagePixels {
  std::vector<unsigned char> rgba;
  glm::ivec2 size{0, 0};
};

// Images wider or taller than this are refused before they are decoded: the game's largest is
// far below it, and a small file can declare a picture of gigabytes (4096 x 4096 is 64 MB
// decoded). Image files larger than kMaxImageFileBytes are refused unread.
inline constexpr int kMaxImageSide = 4096;
inline constexpr size_t kMaxImageFileBytes = size_t{64} << 20;

// Reads a PNG (or any format the image loader knows) as RGBA; false with a message naming the
// file. The dimensions its header declares are checked against `maxSide` before any pixel is
// decoded.
bool LoadImageFile(const std::filesystem::path& file, ImagePixels& out, std::string& error,
                   int maxSide = kMaxImageSide);

class TextureCache {
 public:
  explicit TextureCache(std::filesystem::path assetDir);
  ~TextureCache();
  TextureCache(const TextureCache&) = delete;
  TextureCache& operator=(const TextureCache&) = delete;

  // `file` is relative to the assets folder.
  const Texture& Get(const std::string& file);
  const Texture& White() const { return white_; }
  // A white disc with a soft rim, for particles.
  const Texture& SoftDisc() const { return softDisc_; }
  // Files that failed to load, in order (each reported once).
  const std::vector<std::string>& Failures() const { return failures_; }

  static Texture Upload(const ImagePixels& image, bool mipmaps);

 private:
  std::filesystem::path assetDir_;
  std::unordered_map<std::string, Texture> byFile_;
  Texture white_, softDisc_;
  std::vector<std::string> failures_;
  int maxSide_ = kMaxImageSide;  // and no more than the GL context takes
};

}  // namespace engine
