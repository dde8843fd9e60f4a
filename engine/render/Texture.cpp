#include "engine/render/Texture.h"

#include <stb_image.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <limits>
#include <memory>

#include "engine/core/Log.h"

namespace engine {

bool LoadImageFile(const std::filesystem::path& file, ImagePixels& out, std::string& error,
                   int maxSide) {
  const std::string name = file.string();
  auto cannotRead = [&](const std::string& why) {
    error = name + ": cannot read the image (" + why + ")";
    return false;
  };
  std::ifstream in(file, std::ios::binary);
  if (!in) return cannotRead(std::string("cannot open: ") + std::strerror(errno));
  // Read up to the limit whatever the file claims to be: a device or a pipe has no size.
  std::string bytes;
  std::vector<char> chunk(64 * 1024);
  while (in.read(chunk.data(), static_cast<std::streamsize>(chunk.size())) || in.gcount() > 0) {
    bytes.append(chunk.data(), static_cast<size_t>(in.gcount()));
    if (bytes.size() > kMaxImageFileBytes) {
      error = name + ": larger than " + std::to_string(kMaxImageFileBytes >> 20) +
              " MB; image files over that size are refused";
      return false;
    }
  }
  if (in.bad()) return cannotRead(std::string("cannot read: ") + std::strerror(errno));
  if (bytes.size() > static_cast<size_t>(std::numeric_limits<int>::max()))
    return cannotRead("too large");
  const auto* data = reinterpret_cast<const stbi_uc*>(bytes.data());
  const int length = static_cast<int>(bytes.size());
  auto why = [] {
    const char* reason = stbi_failure_reason();
    return std::string(reason ? reason : "unknown reason");
  };
  // The header's dimensions first: the decoder would allocate whatever they ask for.
  int w = 0, h = 0, channels = 0;
  if (!stbi_info_from_memory(data, length, &w, &h, &channels)) return cannotRead(why());
  if (w > maxSide || h > maxSide) {
    error = name + ": " + std::to_string(w) + " x " + std::to_string(h) +
            " pixels; images larger than " + std::to_string(maxSide) + " on a side are refused";
    return false;
  }
  std::unique_ptr<stbi_uc, void (*)(void*)> pixels(
      stbi_load_from_memory(data, length, &w, &h, &channels, 4), stbi_image_free);
  if (!pixels) return cannotRead(why());
  out.size = {w, h};
  out.rgba.assign(pixels.get(), pixels.get() + static_cast<size_t>(w) * h * 4);
  return true;
}

namespace {

// The next smaller level of a mipmap chain: each texel the mean of the 2 x 2 block above it, its
// size halved and rounded down (at least 1), as GL sizes the levels; a side of 1 stays 1.
ImagePixels HalveImage(const ImagePixels& image) {
  const glm::ivec2 from = image.size;
  ImagePixels half;
  half.size = glm::max(from / 2, glm::ivec2(1));
  half.rgba.resize(static_cast<size_t>(half.size.x) * half.size.y * 4);
  auto at = [&](int x, int y, int c) {
    return image.rgba[(static_cast<size_t>(y) * from.x + x) * 4 + c];
  };
  for (int y = 0; y < half.size.y; ++y) {
    const int y0 = std::min(2 * y, from.y - 1), y1 = std::min(2 * y + 1, from.y - 1);
    for (int x = 0; x < half.size.x; ++x) {
      const int x0 = std::min(2 * x, from.x - 1), x1 = std::min(2 * x + 1, from.x - 1);
      for (int c = 0; c < 4; ++c) {
        const int sum = at(x0, y0, c) + at(x1, y0, c) + at(x0, y1, c) + at(x1, y1, c);
        half.rgba[(static_cast<size_t>(y) * half.size.x + x) * 4 + c] =
            static_cast<unsigned char>((sum + 2) / 4);
      }
    }
  }
  return half;
}

}  // namespace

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
    // The smaller levels are made here, not by glGenerateMipmap: the software rasteriser compiles
    // a blit program for that the first time it is asked, some 50 ms of the launch spent before
    // the first picture (which samples no mipmap), or a hitch wherever the first image loads.
    ImagePixels level = HalveImage(image);
    for (int index = 1; image.size != glm::ivec2(1); ++index) {
      glTexImage2D(GL_TEXTURE_2D, index, GL_RGBA8, level.size.x, level.size.y, 0, GL_RGBA,
                   GL_UNSIGNED_BYTE, level.rgba.data());
      if (level.size == glm::ivec2(1)) break;
      level = HalveImage(level);
    }
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
  } else {
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  }
  return texture;
}

TextureCache::TextureCache(std::filesystem::path assetDir) : assetDir_(std::move(assetDir)) {
  GLint glMax = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &glMax);
  if (glMax > 0) maxSide_ = std::min(maxSide_, static_cast<int>(glMax));
  white_ = Upload({std::vector<unsigned char>(4 * 4 * 4, 255), {4, 4}}, false);
  constexpr int kDisc = 64;
  ImagePixels disc{std::vector<unsigned char>(kDisc * kDisc * 4, 255), {kDisc, kDisc}};
  for (int y = 0; y < kDisc; ++y) {
    for (int x = 0; x < kDisc; ++x) {
      const float dx = (x + 0.5f) / kDisc * 2 - 1, dy = (y + 0.5f) / kDisc * 2 - 1;
      const float r = std::sqrt(dx * dx + dy * dy);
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
  if (!LoadImageFile(assetDir_ / file, image, error, maxSide_)) {
    LogF(LogLevel::Warning, "popfield: %s\n", error.c_str());
    failures_.push_back(file);
    return byFile_.emplace(file, white_).first->second;
  }
  return byFile_.emplace(file, Upload(image, true)).first->second;
}

}  // namespace engine
