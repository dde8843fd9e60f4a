// The bundled font: UTF-8 decoding, line layout (alignment, lines, size) and the glyph atlas
// that grows without moving the glyphs already in it.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/ui/Font.h"

namespace engine {
namespace {

// Two steps up from the test data directory lead to the folder that holds assets: with
// "/repo/tests/data" the result is "/repo/assets/fonts/" plus the name.
std::filesystem::path FontFile(const char* name) {
  return std::filesystem::path(POPFIELD_TEST_DATA_DIR).parent_path().parent_path() / "assets" /
         "fonts" / name;
}

TEST(Utf8Test, DecodesAndReplacesWhatIsMalformed) {
  struct Case {
    const char* name;
    std::string text;
    std::vector<uint32_t> codepoints;
  };
  // Each byte that cannot be part of a valid sequence becomes its own U+FFFD, and decoding resumes
  // at the next byte. So E2 82 without its third byte gives two replacements, and the surrogate ED
  // A0 80 (U+D800) gives three. C0 AF would decode to 0x2F, but a slash must not be spelled in two
  // bytes.
  const Case cases[] = {
      {"ascii", "ab", {'a', 'b'}},
      {"two bytes", "\xC3\xA9", {0xE9}},
      {"three bytes", "\xE2\x82\xAC", {0x20AC}},
      {"four bytes", "\xF0\x9F\x8E\x88", {0x1F388}},
      {"cut short at the end", "a\xE2\x82", {'a', 0xFFFD, 0xFFFD}},
      {"stray continuation", "\x80z", {0xFFFD, 'z'}},
      {"overlong slash", "\xC0\xAF", {0xFFFD, 0xFFFD}},
      {"surrogate", "\xED\xA0\x80", {0xFFFD, 0xFFFD, 0xFFFD}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(DecodeUtf8(c.text), c.codepoints);
  }
}

class FontTest : public ::testing::Test {
 protected:
  // A fatal assertion here makes gtest skip the test body, so the tests may use font_ without
  // checking it.
  void SetUp() override {
    std::string error;
    font_ = Font::Load(FontFile("DejaVuSans.ttf"), error);
    ASSERT_TRUE(font_) << error;
  }
  // The horizontal extent of the laid-out glyphs.
  static std::pair<float, float> Span(const std::vector<GlyphQuad>& quads) {
    // The start values are inside out, so the first quad replaces both. An empty list would return
    // them unchanged, left greater than right.
    float left = 1e9f, right = -1e9f;
    for (const GlyphQuad& q : quads) {
      left = std::min(left, q.min.x);
      right = std::max(right, q.max.x);
    }
    return {left, right};
  }
  std::unique_ptr<Font> font_;
};

TEST_F(FontTest, LinesAlignInTheirBox) {
  const glm::vec2 min(0, 0), max(400, 100);
  std::vector<GlyphQuad> left, centre, right;
  font_->Layout("combo 3", {32, TextAlign::Left}, min, max, left);
  font_->Layout("combo 3", {32, TextAlign::Center}, min, max, centre);
  font_->Layout("combo 3", {32, TextAlign::Right}, min, max, right);
  ASSERT_EQ(left.size(), 6u);  // the space has no glyph
  const float width = font_->LineWidth("combo 3", 32);
  EXPECT_NEAR(Span(left).first, 0, 6);  // the first glyph's own side bearing only
  EXPECT_NEAR(Span(right).second, 400, 6);
  EXPECT_NEAR((Span(centre).first + Span(centre).second) / 2, 200, 4);
  // Both layouts start with the same glyph, so its side bearing cancels out and only the free
  // width of the box remains. That allows a far tighter tolerance than the edge checks above.
  EXPECT_NEAR(right[0].min.x - left[0].min.x, 400 - width, 1e-3);
  // Vertically centred: the glyphs sit around the middle of the box.
  float top = 1e9f, bottom = -1e9f;
  for (const GlyphQuad& q : centre) {
    top = std::min(top, q.min.y);
    bottom = std::max(bottom, q.max.y);
  }
  // The tolerance is wide because the inked shapes of this text have ascenders but no descenders,
  // so they are not symmetric about the middle of the line.
  EXPECT_NEAR((top + bottom) / 2, 50, 8);
}

TEST_F(FontTest, SizeScalesAndLinesStackDownwards) {
  // Holds only while advances scale linearly; rounding them to whole pixels at each size would
  // break it.
  EXPECT_NEAR(font_->LineWidth("FLIP +2", 64), 2 * font_->LineWidth("FLIP +2", 32), 1e-3);
  EXPECT_GT(font_->LineWidth("WW", 32), font_->LineWidth("ii", 32));
  EXPECT_FLOAT_EQ(font_->LineWidth("A\r\t", 32),
                  font_->LineWidth("A", 32));  // no room for controls
  std::vector<GlyphQuad> two;
  font_->Layout("A\nA", {40, TextAlign::Left, TextVerticalAlign::Top}, {0, 0}, {100, 100}, two);
  ASSERT_EQ(two.size(), 2u);
  // LineHeight is a factor of the font size, hence the 40. Comparing two equal letters removes the
  // glyph's own offset from the difference.
  EXPECT_NEAR(two[1].min.y - two[0].min.y, font_->LineHeight() * 40, 1e-3);
  EXPECT_NEAR(two[0].min.x, two[1].min.x, 1e-6);
}

TEST_F(FontTest, TheAtlasGrowsWithoutMovingGlyphs) {
  std::vector<GlyphQuad> first;
  font_->Layout("A", {32}, {0, 0}, {10, 10}, first);
  ASSERT_EQ(first.size(), 1u);
  // Read after "A" is in the atlas, so a later rise comes from the other glyphs.
  const uint64_t version = font_->AtlasVersion();
  // Enough distinct glyphs to fill the first atlas page.
  std::string many;
  for (uint32_t cp = 0x21; cp < 0x100; ++cp) {
    if (cp < 0x80) {
      many += static_cast<char>(cp);
    } else {
      // Two-byte UTF-8: 0xE9 gives 0xC0 | 3 = 0xC3 and 0x80 | 0x29 = 0xA9.
      many += static_cast<char>(0xC0 | (cp >> 6));
      many += static_cast<char>(0x80 | (cp & 0x3F));
    }
  }
  std::vector<GlyphQuad> quads;
  font_->Layout(many, {32}, {0, 0}, {10, 10}, quads);
  EXPECT_GT(font_->AtlasVersion(), version);
  EXPECT_GT(font_->AtlasSize().y, 512);
  std::vector<GlyphQuad> again;
  font_->Layout("A", {32}, {0, 0}, {10, 10}, again);
  // The coordinates are atlas pixels, not fractions of its size, so growth alone leaves them
  // unchanged.
  EXPECT_EQ(again[0].uvMin, first[0].uvMin);
  // A glyph's field is in the atlas: its outline (128) and inside (above) are there.
  const auto& pixels = font_->AtlasPixels();
  const int row = static_cast<int>((first[0].uvMin.y + first[0].uvMax.y) * 0.5f);
  // The atlas holds one value per pixel, row after row, so a row starts at its number times the
  // width.
  const auto rowStart = pixels.begin() + static_cast<ptrdiff_t>(row) * font_->AtlasSize().x;
  EXPECT_GT(*std::max_element(rowStart + static_cast<ptrdiff_t>(first[0].uvMin.x),
                              rowStart + static_cast<ptrdiff_t>(first[0].uvMax.x)),
            128);
}

TEST(FontLoadTest, BadFilesGetOneLine) {
  std::string error;
  EXPECT_FALSE(Font::Load("/nonexistent/font.ttf", error));
  EXPECT_NE(error.find("/nonexistent/font.ttf"), std::string::npos);
  EXPECT_FALSE(Font::FromMemory({'n', 'o', 't', ' ', 'a', ' ', 'f', 'o', 'n', 't', '!', '!', '!'},
                                "junk.ttf", error));
  // The string still held the previous message; exact equality shows that it is replaced, not
  // appended to.
  EXPECT_EQ(error, "junk.ttf: not a TrueType font");
}

}  // namespace
}  // namespace engine
