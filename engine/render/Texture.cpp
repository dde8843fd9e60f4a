/*
 * Decodes image files to RGBA and keeps one map entry per requested path. Get answers from the map
 * first; on a miss it decodes, uploads with mipmaps and stores the result, or stores a copy of the
 * white texture's handle when decoding fails. Construction and destruction both issue GL calls, so
 * each needs a current context.
 */
#include "engine/render/Texture.h"

#include <stb_image.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "engine/core/Log.h"

namespace engine {

bool LoadImageFile(const std::filesystem::path& file, ImagePixels& out, std::string& error) {
  int w = 0, h = 0, channels = 0;
  // The final 4 forces four channels whatever the file holds, which the w * h * 4 copy below
  // relies on.
  unsigned char* pixels = stbi_load(file.string().c_str(), &w, &h, &channels, 4);
  if (!pixels) {
    const char* why = stbi_failure_reason();
    error = file.string() + ": cannot read the image (" + (why ? why : "unknown reason") + ")";
    return false;
  }
  out.size = {w, h};
  out.rgba.assign(pixels, pixels + static_cast<size_t>(w) * h * 4);
  stbi_image_free(pixels);
  return true;
}

Texture TextureCache::Upload(const ImagePixels& image, bool mipmaps) {
  Texture texture;
  texture.size = image.size;
  glGenTextures(1, &texture.id);
  glBindTexture(GL_TEXTURE_2D, texture.id);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, image.size.x, image.size.y, 0, GL_RGBA, GL_UNSIGNED_BYTE,
               image.rgba.data());
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  if (mipmaps) {
    glGenerateMipmap(GL_TEXTURE_2D);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
  } else {
    // GL's default minifying filter expects mipmaps; without this the texture would be incomplete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  }
  return texture;
}

TextureCache::TextureCache(std::filesystem::path assetDir) : assetDir_(std::move(assetDir)) {
  white_ = Upload({std::vector<unsigned char>(4 * 4 * 4, 255), {4, 4}}, false);
  constexpr int kDisc = 64;
  ImagePixels disc{std::vector<unsigned char>(kDisc * kDisc * 4, 255), {kDisc, kDisc}};
  for (int y = 0; y < kDisc; ++y) {
    for (int x = 0; x < kDisc; ++x) {
      const float dx = (x + 0.5f) / kDisc * 2 - 1, dy = (y + 0.5f) / kDisc * 2 - 1;
      const float r = std::sqrt(dx * dx + dy * dy);
      // Opaque out to radius 0.65, then fading to 0 at radius 1: r = 0.825 gives about 0.5, and
      // the smoothstep below rounds off both ends of the ramp.
      const float alpha = std::clamp((1.0f - r) / 0.35f, 0.0f, 1.0f);
      disc.rgba[static_cast<size_t>(y * kDisc + x) * 4 + 3] =
          static_cast<unsigned char>(std::lround(alpha * alpha * (3 - 2 * alpha) * 255));
    }
  }
  softDisc_ = Upload(disc, true);
}

TextureCache::~TextureCache() {
  // Failed files share white_'s id, so they are skipped here and white_ is deleted once below.
  for (auto& [file, texture] : byFile_)
    if (texture.id != white_.id) glDeleteTextures(1, &texture.id);
  glDeleteTextures(1, &white_.id);
  glDeleteTextures(1, &softDisc_.id);
}

const Texture& TextureCache::Get(const std::string& file) {
  if (auto it = byFile_.find(file); it != byFile_.end()) return it->second;
  ImagePixels image;
  std::string error;
  if (!LoadImageFile(assetDir_ / file, image, error)) {
    LogF(LogLevel::Warning, "popfield: %s\n", error.c_str());
    failures_.push_back(file);
    // Caching the failure keeps later calls from reading the disk and logging again.
    return byFile_.emplace(file, white_).first->second;
  }
  // Rehashing an unordered_map leaves references to its elements valid, so textures handed out
  // earlier survive new entries.
  return byFile_.emplace(file, Upload(image, true)).first->second;
}

}  // namespace engine
