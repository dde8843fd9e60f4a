/*
 * Turns UTF-8 text into textured quads, using a distance-field atlas that is filled on demand.
 * FromMemory checks the font bytes and stores the metrics in ems; LineWidth and Layout then ask
 * GlyphOf for each codepoint, which renders a glyph on first use and has Place find room, growing
 * the atlas if needed. Measures in ems are multiplied by the text size only at the end, so one
 * cached glyph serves all sizes. `atlasVersion_` rises whenever the atlas's pixels or height
 * change.
 */
#include "engine/ui/Font.h"

#include <stb_truetype.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>

namespace engine {

namespace {

constexpr uint32_t kReplacement = 0xFFFD;
constexpr int kMaxAtlasSide = 4096;
// A field byte of 128 is the glyph's outline; the padding's distance spans the rest.
constexpr unsigned char kOnEdge = 128;
// The field loses 128 over kFieldPadding texels, so it reaches 0 just at the padding's outer edge.
constexpr float kDistanceScale = 128.0f / Font::kFieldPadding;

// The TrueType reader trusts its input: check that the table directory and every table it
// names lie inside the data before handing it over.
bool TablesInside(const std::vector<unsigned char>& data) {
  // TrueType numbers are big-endian, whatever the machine's own order.
  auto u16 = [&](size_t at) { return static_cast<uint32_t>(data[at] << 8 | data[at + 1]); };
  auto u32 = [&](size_t at) { return u16(at) << 16 | u16(at + 2); };
  // The header must be present before the table count at byte 4 is read.
  if (data.size() < 12) return false;
  const size_t tables = u16(4);
  // A 12-byte header is followed by 16 bytes per table: 10 tables need 172 bytes.
  if (tables == 0 || 12 + tables * 16 > data.size()) return false;
  for (size_t i = 0; i < tables; ++i) {
    const size_t entry = 12 + i * 16;
    // Held in 64 bits so the sum cannot wrap: in 32 bits, 0xFFFFFFFF + 2 would come out as 1 and
    // pass.
    const uint64_t offset = u32(entry + 8), length = u32(entry + 12);
    if (offset + length > data.size()) return false;
  }
  return true;
}

// Control characters ('\r', tabs) have no glyph to show: they take no room.
std::vector<uint32_t> Printable(std::vector<uint32_t> codepoints) {
  std::erase_if(codepoints, [](uint32_t cp) { return cp < 0x20 || cp == 0x7F; });
  return codepoints;
}

}  // namespace

// Malformed input never fails; it yields U+FFFD and decoding resumes at the next byte. For example
// C3 A9 gives 3 << 6 | 0x29 = 0xE9, while a cut-off E2 82 gives two replacements.
std::vector<uint32_t> DecodeUtf8(std::string_view text) {
  std::vector<uint32_t> out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    int extra = 0;
    uint32_t cp = 0;
    if (lead < 0x80) {
      cp = lead;
    } else if ((lead & 0xE0) == 0xC0) {
      extra = 1;
      cp = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
      extra = 2;
      cp = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
      extra = 3;
      cp = lead & 0x07;
    } else {
      // A continuation byte with no lead, or a byte from 0xF8 up, cannot start a character.
      out.push_back(kReplacement);
      ++i;
      continue;
    }
    // The last byte of the sequence must lie inside the text; otherwise the loop below reads
    // nothing.
    bool ok = i + static_cast<size_t>(extra) < text.size();
    for (int k = 1; ok && k <= extra; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) ok = false;
      cp = (cp << 6) | (next & 0x3F);
    }
    // Overlong forms and surrogates are as malformed as a broken sequence.
    static constexpr uint32_t kMinOf[] = {0, 0x80, 0x800, 0x10000};
    // C0 80 decodes to 0, under the two-byte minimum of 0x80, and F4 90 80 80 decodes to 0x110000,
    // past the last codepoint.
    if (!ok || cp < kMinOf[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
      out.push_back(kReplacement);
      // Only the lead is skipped, so in E2 41 the letter A survives.
      ++i;
      continue;
    }
    out.push_back(cp);
    i += 1 + extra;
  }
  return out;
}

std::unique_ptr<Font> Font::Load(const std::filesystem::path& file, std::string& error) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    error = file.string() + ": cannot open the font";
    return nullptr;
  }
  // An empty file gets through here and is rejected by FromMemory.
  std::vector<unsigned char> data((std::istreambuf_iterator<char>(in)), {});
  return FromMemory(std::move(data), file.string(), error);
}

std::unique_ptr<Font> Font::FromMemory(std::vector<unsigned char> data, std::string name,
                                       std::string& error) {
  std::unique_ptr<Font> font(new Font());
  // stb_truetype keeps pointers into these bytes instead of copying them, so the font must own
  // them for as long as `info_` is used.
  font->data_ = std::move(data);
  font->info_ = std::make_unique<stbtt_fontinfo>();
  // Font collections are not bundled; a single font starts at offset 0.
  const int offset =
      font->data_.size() >= 12 ? stbtt_GetFontOffsetForIndex(font->data_.data(), 0) : -1;
  // The order matters: stbtt_InitFont follows the table offsets, so it may run only after
  // TablesInside has accepted them.
  if (offset != 0 || !TablesInside(font->data_) ||
      !stbtt_InitFont(font->info_.get(), font->data_.data(), offset)) {
    error = name + ": not a TrueType font";
    return nullptr;
  }
  int ascent = 0, descent = 0, lineGap = 0;
  stbtt_GetFontVMetrics(font->info_.get(), &ascent, &descent, &lineGap);
  const float perEm = stbtt_ScaleForMappingEmToPixels(font->info_.get(), 1.0f);
  font->ascent_ = ascent * perEm;
  // Font descent is negative below the baseline; the sign is flipped so that ascent and descent
  // add up. With 1000 units per em, 800, -200 and a gap of 100 become 0.8, 0.2 and a line height
  // of 1.1.
  font->descent_ = -descent * perEm;
  font->lineHeight_ = (ascent - descent + lineGap) * perEm;
  // Font units to atlas texels; dividing by kFieldEm afterwards gives ems.
  font->fieldScale_ = stbtt_ScaleForMappingEmToPixels(font->info_.get(), kFieldEm);
  font->atlas_.assign(static_cast<size_t>(font->atlasSize_.x) * font->atlasSize_.y, 0);
  return font;
}

Font::~Font() = default;

const Font::Glyph& Font::GlyphOf(uint32_t codepoint) {
  if (auto it = glyphs_.find(codepoint); it != glyphs_.end()) return it->second;
  const int index = stbtt_FindGlyphIndex(info_.get(), static_cast<int>(codepoint));
  // Index 0 means the font lacks the codepoint. Exempting '?' stops the recursion when the font
  // has no question mark either.
  if (index == 0 && codepoint != '?') {
    // Missing from the font: show what the font has for a question mark.
    const Glyph fallback = GlyphOf('?');
    // The copy shares the question mark's atlas rectangle, so nothing is rendered twice.
    return glyphs_.emplace(codepoint, fallback).first->second;
  }
  Glyph glyph;
  int advance = 0, bearing = 0;
  stbtt_GetGlyphHMetrics(info_.get(), index, &advance, &bearing);
  glyph.advance = advance * fieldScale_ / kFieldEm;
  int w = 0, h = 0, xoff = 0, yoff = 0;
  unsigned char* field = stbtt_GetGlyphSDF(info_.get(), fieldScale_, index, kFieldPadding, kOnEdge,
                                           kDistanceScale, &w, &h, &xoff, &yoff);
  glm::ivec2 at;
  // Place comes last, so room is taken only for a real field. A space has none, and a glyph that
  // finds no room is cached without one: both still advance the pen but draw nothing.
  if (field && w > 0 && h > 0 && Place({w, h}, at)) {
    // Copied row by row because atlas rows are wider than the glyph. The address is worked out
    // after Place, which may have resized `atlas_`.
    for (int row = 0; row < h; ++row)
      std::memcpy(&atlas_[static_cast<size_t>(at.y + row) * atlasSize_.x + at.x],
                  field + static_cast<size_t>(row) * w, static_cast<size_t>(w));
    glyph.hasField = true;
    glyph.atlasAt = at;
    glyph.texels = {w, h};
    glyph.offset = glm::vec2(xoff, yoff) / kFieldEm;
    ++atlasVersion_;
  }
  if (field) stbtt_FreeSDF(field, nullptr);
  return glyphs_.emplace(codepoint, glyph).first->second;
}

// Fills shelves from left to right with a one-texel gap between glyphs. When a shelf at y 1 with
// height 20 is full, the next one starts at y 22.
bool Font::Place(glm::ivec2 texels, glm::ivec2& at) {
  // A fresh shelf starts at x 1 and needs a free texel on the right, so a wider glyph could never
  // fit.
  if (texels.x + 2 > atlasSize_.x) return false;
  if (shelfAt_.x + texels.x + 1 > atlasSize_.x) {
    shelfAt_ = {1, shelfAt_.y + shelfHeight_ + 1};
    shelfHeight_ = 0;
  }
  // A loop, since one doubling may not be enough for a tall glyph.
  while (shelfAt_.y + texels.y + 1 > atlasSize_.y) {
    if (atlasSize_.y * 2 > kMaxAtlasSide) return false;
    Grow();
  }
  at = shelfAt_;
  shelfAt_.x += texels.x + 1;
  shelfHeight_ = std::max(shelfHeight_, texels.y);
  return true;
}

void Font::Grow() {
  // Doubling the height keeps every placed glyph at its texel position.
  atlasSize_.y *= 2;
  // The width is unchanged, so the new zeroed rows simply follow the old ones in memory.
  atlas_.resize(static_cast<size_t>(atlasSize_.x) * atlasSize_.y, 0);
  ++atlasVersion_;
}

float Font::LineWidth(std::string_view line, float size) {
  const std::vector<uint32_t> codepoints = Printable(DecodeUtf8(line));
  float width = 0;
  for (size_t i = 0; i < codepoints.size(); ++i) {
    width += GlyphOf(codepoints[i]).advance;
    // Kerning applies between two neighbours, so the last character adds none.
    if (i + 1 < codepoints.size())
      width += stbtt_GetCodepointKernAdvance(info_.get(), static_cast<int>(codepoints[i]),
                                             static_cast<int>(codepoints[i + 1])) *
               fieldScale_ / kFieldEm;
  }
  return width * size;
}

// Appends to `out` without clearing it. `min` and `max` only position the text: lines are neither
// wrapped nor clipped to them.
void Font::Layout(std::string_view text, const TextLayoutParams& params, glm::vec2 min,
                  glm::vec2 max, std::vector<GlyphQuad>& out) {
  std::vector<std::string_view> lines;
  // Empty text still gives one empty line, so `lines.size() - 1` below cannot underflow.
  for (size_t start = 0;;) {
    const size_t end = text.find('\n', start);
    lines.push_back(
        text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  const float size = params.size;
  const float step = lineHeight_ * size * params.lineSpacing;
  // From the first line's ascent to the last line's descent. Three lines at size 10 with the
  // metrics 0.8, 0.2 and 1.1 and spacing 1 take 10 + 22 = 32; centred in 0 to 100, the top is 34
  // and the first baseline 42.
  const float block = (ascent_ + descent_) * size + step * static_cast<float>(lines.size() - 1);
  float top = min.y;
  if (params.verticalAlign == TextVerticalAlign::Middle) top = (min.y + max.y - block) * 0.5f;
  if (params.verticalAlign == TextVerticalAlign::Bottom) top = max.y - block;
  float baseline = top + ascent_ * size;
  for (std::string_view line : lines) {
    const float width = LineWidth(line, size);
    float x = min.x;
    if (params.align == TextAlign::Center) x = (min.x + max.x - width) * 0.5f;
    if (params.align == TextAlign::Right) x = max.x - width;
    // Filtering, advances and kerning must match LineWidth, or centred and right-aligned lines
    // would be off.
    const std::vector<uint32_t> codepoints = Printable(DecodeUtf8(line));
    for (size_t i = 0; i < codepoints.size(); ++i) {
      const Glyph& glyph = GlyphOf(codepoints[i]);
      if (glyph.hasField) {
        GlyphQuad quad;
        quad.min = glm::vec2(x, baseline) + glyph.offset * size;
        quad.max = quad.min + glm::vec2(glyph.texels) * (size / kFieldEm);
        // Kept in texels rather than 0..1, because a later glyph may double the atlas height and
        // make fractions already written wrong.
        quad.uvMin = glm::vec2(glyph.atlasAt);
        quad.uvMax = glm::vec2(glyph.atlasAt + glyph.texels);
        out.push_back(quad);
      }
      x += glyph.advance * size;
      if (i + 1 < codepoints.size())
        x += stbtt_GetCodepointKernAdvance(info_.get(), static_cast<int>(codepoints[i]),
                                           static_cast<int>(codepoints[i + 1])) *
             fieldScale_ / kFieldEm * size;
    }
    baseline += step;
  }
}

}  // namespace engine
