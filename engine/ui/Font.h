// A TrueType font for interface texts: glyph metrics, line layout, and an atlas of signed
// distance fields (one channel) that stays sharp at any size and scale. Glyphs are rendered into
// the atlas the first time a text uses them, so start-up pays for none. No GL here: the renderer
// uploads the atlas whenever its version changes.
#pragma once

#include <cstdint>
#include <filesystem>
#include <glm/glm.hpp>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/ui/Text.h"

struct stbtt_fontinfo;

namespace engine {

// One glyph's quad in text space (reference pixels, y down) and where it sits in the atlas, in
// texels (so that a quad stays right when the atlas grows).
struct GlyphQuad {
  glm::vec2 min, max;
  glm::vec2 uvMin, uvMax;
};

struct TextLayoutParams {
  float size = 32;  // em size, reference pixels
  TextAlign align = TextAlign::Center;
  TextVerticalAlign verticalAlign = TextVerticalAlign::Middle;
  float lineSpacing = 1;
};

class Font {
 public:
  // Em size at which glyph fields are rendered, and the distance they cover on each side.
  static constexpr float kFieldEm = 48;
  static constexpr int kFieldPadding = 6;

  static std::unique_ptr<Font> Load(const std::filesystem::path& file, std::string& error);
  static std::unique_ptr<Font> FromMemory(std::vector<unsigned char> data, std::string name,
                                          std::string& error);
  ~Font();
  Font(const Font&) = delete;
  Font& operator=(const Font&) = delete;

  // Per em: ascent above the baseline (positive), descent below it (positive), line height.
  float Ascent() const { return ascent_; }
  float Descent() const { return descent_; }
  float LineHeight() const { return lineHeight_; }

  // Width of one line (no '\n') at `size` em, kerning included.
  float LineWidth(std::string_view line, float size);
  // Lays `text` out in the box [min, max] (reference pixels, y down), appending one quad per
  // visible glyph. Text may run outside the box; nothing wraps.
  void Layout(std::string_view text, const TextLayoutParams& params, glm::vec2 min, glm::vec2 max,
              std::vector<GlyphQuad>& out);

  // The atlas: one byte per texel, row 0 at the top. The version grows when glyphs are added.
  const std::vector<unsigned char>& AtlasPixels() const { return atlas_; }
  glm::ivec2 AtlasSize() const { return atlasSize_; }
  uint64_t AtlasVersion() const { return atlasVersion_; }

 private:
  struct Glyph {
    float advance = 0;      // per em
    bool hasField = false;  // spaces have none
    glm::ivec2 atlasAt{0};  // texels
    glm::ivec2 texels{0};
    glm::vec2 offset{0};  // from the pen on the baseline to the field's top-left, per em
  };

  Font() = default;
  const Glyph& GlyphOf(uint32_t codepoint);
  bool Place(glm::ivec2 texels, glm::ivec2& at);
  void Grow();

  std::vector<unsigned char> data_;
  std::unique_ptr<stbtt_fontinfo> info_;
  float ascent_ = 0, descent_ = 0, lineHeight_ = 0;
  float fieldScale_ = 0;  // font units to texels at kFieldEm
  std::unordered_map<uint32_t, Glyph> glyphs_;
  std::vector<unsigned char> atlas_;
  glm::ivec2 atlasSize_{512, 512};
  glm::ivec2 shelfAt_{1, 1};
  int shelfHeight_ = 0;
  uint64_t atlasVersion_ = 1;
};

// Decodes UTF-8; a malformed byte becomes U+FFFD and decoding goes on with the next byte.
std::vector<uint32_t> DecodeUtf8(std::string_view text);

}  // namespace engine
