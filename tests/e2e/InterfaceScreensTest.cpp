// The screens of the real program judged from what it reports of its last frame (--ui-layout)
// and, for readability, from its pixels: the lobby (with and without the banner), the open
// settings panel, a clear's result and a failure, on a small and on a tall phone, and every text
// on every stage colour. Stages are chosen by writing the stored stage number into a fresh save,
// so each colour pair (stage number modulo the palette) is seen.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "engine/storage/SecureStore.h"
#include "support/PngImage.h"
#include "support/RunProgram.h"
#include "support/TempDir.h"

namespace {

using Json = nlohmann::json;
using testsupport::PngImage;

const std::string kScripts = std::string(POPFIELD_TEST_DATA_DIR) + "/scripts/";
const std::vector<std::string> kWindowEnv = {"SDL_VIDEODRIVER=offscreen", "ALSOFT_DRIVERS=null",
                                             "ASAN_OPTIONS=detect_leaks=0"};

struct Rect {
  float x = 0, y = 0, w = 0, h = 0;
  // Overlap of more than a pixel on both axes (touching edges and antialiasing do not count).
  bool Overlaps(const Rect& o) const {
    return std::min(x + w, o.x + o.w) - std::max(x, o.x) > 1 &&
           std::min(y + h, o.y + o.h) - std::max(y, o.y) > 1;
  }
  bool Covers(float screenW, float screenH) const {
    return x <= 1 && y <= 1 && x + w >= screenW - 1 && y + h >= screenH - 1;
  }
};

struct Element {
  std::string path, kind, text;
  Rect rect;
  bool touch = false;
  float fontSize = 0;
  glm::vec4 color{0};
  bool Within(const Element& other) const { return path.rfind(other.path + "/", 0) == 0; }
};

struct Layout {
  float width = 0, height = 0;
  std::vector<Element> elements;  // drawing order
};

Layout ReadLayout(const std::filesystem::path& file) {
  Layout layout;
  const Json json = Json::parse(testsupport::ReadWholeFile(file), nullptr, false);
  if (json.is_discarded()) return layout;
  layout.width = json["screen"][0].get<float>();
  layout.height = json["screen"][1].get<float>();
  for (const Json& e : json["elements"]) {
    Element element;
    element.path = e["path"].get<std::string>();
    element.kind = e["kind"].get<std::string>();
    element.text = e["text"].get<std::string>();
    element.touch = e["touch"].get<bool>();
    element.rect = {e["rect"][0].get<float>(), e["rect"][1].get<float>(), e["rect"][2].get<float>(),
                    e["rect"][3].get<float>()};
    if (e.contains("fontSize")) element.fontSize = e["fontSize"].get<float>();
    if (e.contains("color"))
      for (int c = 0; c < 4; ++c) element.color[c] = e["color"][c].get<float>();
    layout.elements.push_back(element);
  }
  return layout;
}

// One screen of the game, reached from a fresh save at a stored stage.
struct Screen {
  std::string name;
  int stage = 0;
  std::vector<std::string> args;  // after the common ones; "{size}" in a script name is the size
};

std::string SizeName(glm::ivec2 size) {
  return std::to_string(size.x) + "x" + std::to_string(size.y);
}

// The scripts' touches are in screen pixels, so a tall phone has its own copy.
std::string Script(const std::string& name, glm::ivec2 size) {
  if (size == glm::ivec2(540, 960)) return kScripts + name + ".json";
  return kScripts + name + "-" + SizeName(size) + ".json";
}

std::vector<Screen> Screens(glm::ivec2 size) {
  return {
      {"lobby", 0, {"--seconds", "1.7"}},
      {"lobby with the banner", 2, {"--seconds", "2.5"}},
      {"settings", 0, {"--script", Script("settings-open", size), "--seconds", "2.4"}},
      {"result", 0, {"--autoplay", "--stages", "1"}},
      {"failure", 7, {"--script", Script("dark-hit", size), "--seconds", "5"}},
  };
}

struct Shot {
  Layout layout;
  PngImage image;
  std::string err;
};

// Runs the program to the screen; with `picture` in an offscreen window, otherwise headless.
Shot RunScreen(const testsupport::TempDir& dir, const Screen& screen, glm::ivec2 size,
               bool picture) {
  const std::filesystem::path data = dir / "data";
  {
    engine::SecureStore save(data);
    EXPECT_TRUE(save.SetInt("currentStage", screen.stage));
  }
  std::vector<std::string> args = {"--seed",      "1",
                                   "--data-dir",  data.string(),
                                   "--size",      SizeName(size),
                                   "--ui-layout", (dir / "layout.json").string()};
  if (picture) {
    args.insert(args.end(), {"--screenshot", (dir / "shot.png").string()});
  } else {
    args.push_back("--headless");
  }
  args.insert(args.end(), screen.args.begin(), screen.args.end());
  const testsupport::ProgramResult run =
      testsupport::RunPopfield(args, picture ? kWindowEnv : std::vector<std::string>{});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  Shot shot{ReadLayout(dir / "layout.json"), {}, run.err};
  if (picture) shot.image = PngImage::Load(dir / "shot.png");
  return shot;
}

bool IsControl(const Element& e) {
  return e.kind == "button";
}

// What a finger can reach: the elements drawn after the last one that takes touches over the
// whole screen (a modal panel's dim layer, the result's backdrop); everything before it is shut
// off.
size_t FirstReachable(const Layout& layout) {
  size_t first = 0;
  for (size_t i = 0; i < layout.elements.size(); ++i)
    if (layout.elements[i].touch && layout.elements[i].rect.Covers(layout.width, layout.height))
      first = i + 1;
  return first;
}

class InterfaceLayout : public ::testing::TestWithParam<glm::ivec2> {};

// No two controls overlap, and none lies under another element drawn over it (its own label and
// pieces aside); the banner is drawn over the game, so a control under it fails too.
TEST_P(InterfaceLayout, ControlsNeitherOverlapNorLieUnderOtherElements) {
  const glm::ivec2 size = GetParam();
  for (const Screen& screen : Screens(size)) {
    SCOPED_TRACE(screen.name + " at " + SizeName(size));
    testsupport::TempDir dir;
    const Layout layout = RunScreen(dir, screen, size, false).layout;
    ASSERT_FALSE(layout.elements.empty());
    const size_t first = FirstReachable(layout);
    int controls = 0;
    for (size_t i = first; i < layout.elements.size(); ++i) {
      const Element& control = layout.elements[i];
      if (!IsControl(control)) continue;
      ++controls;
      for (size_t j = i + 1; j < layout.elements.size(); ++j) {
        const Element& over = layout.elements[j];
        if (over.Within(control) || !over.rect.Overlaps(control.rect)) continue;
        ADD_FAILURE() << control.path << " lies under " << over.path
                      << (IsControl(over) ? " (both are controls)" : "");
      }
    }
    EXPECT_GT(controls, 0) << "every screen has something to press";
  }
}

// Every control a finger can reach is at least 44 points square, a point being a 390th of the
// screen's width (a phone held upright), on every screen and during play.
TEST_P(InterfaceLayout, EveryControlIsAtLeastFortyFourPointsSquare) {
  const glm::ivec2 size = GetParam();
  std::vector<Screen> screens = Screens(size);
  screens.push_back({"play", 0, {"--autoplay", "--seconds", "4"}});
  const float minimum = 44.0f * static_cast<float>(size.x) / 390.0f;
  for (const Screen& screen : screens) {
    SCOPED_TRACE(screen.name + " at " + SizeName(size));
    testsupport::TempDir dir;
    const Layout layout = RunScreen(dir, screen, size, false).layout;
    ASSERT_FALSE(layout.elements.empty());
    for (size_t i = FirstReachable(layout); i < layout.elements.size(); ++i) {
      const Element& control = layout.elements[i];
      if (!IsControl(control)) continue;
      EXPECT_GE(control.rect.w, minimum) << control.path << " is too narrow";
      EXPECT_GE(control.rect.h, minimum) << control.path << " is too low";
    }
  }
}

// The lobby's promotion clip is a screen set into its rounded panel like the lobby's other
// panels: just beyond each of the clip's corners the player sees the panel, never the lobby
// behind it (a clip reaching into the panel's rounded corners reads as a bare rectangle).
TEST_P(InterfaceLayout, ThePromotionClipSitsWithinItsRoundedPanel) {
  const glm::ivec2 size = GetParam();
  testsupport::TempDir dir;
  const Shot shot = RunScreen(dir, Screens(size)[0], size, true);
  const Element* video = nullptr;
  for (const Element& e : shot.layout.elements)
    if (e.path == "Canvas/Lobby/CrossPromotion/Video") video = &e;
  ASSERT_NE(video, nullptr) << "the lobby shows the promotion clip";
  const Rect& r = video->rect;
  const int beyond = std::max(2, size.x / 270);  // a few pixels past the corner, diagonally
  struct Corner {
    const char* name;
    float x, y;
    int dx, dy;
  };
  const Corner corners[] = {{"top left", r.x, r.y, -1, -1},
                            {"top right", r.x + r.w, r.y, 1, -1},
                            {"bottom left", r.x, r.y + r.h, -1, 1},
                            {"bottom right", r.x + r.w, r.y + r.h, 1, 1}};
  for (const Corner& corner : corners) {
    SCOPED_TRACE(std::string(corner.name) + " at " + SizeName(size));
    const int x = static_cast<int>(std::lround(corner.x)) + corner.dx * beyond;
    const int y = static_cast<int>(std::lround(corner.y)) + corner.dy * beyond;
    // The panel is a dark navy; the lobby around it a light coral.
    const glm::ivec3 seen = shot.image.At(x, y);
    EXPECT_LT(std::max({seen.r, seen.g, seen.b}), 110)
        << "the lobby shows at (" << x << ", " << y << "): " << seen.r << " " << seen.g << " "
        << seen.b;
  }
}

// A dart that bursts nothing leaves a puff where it comes down, drawn over the landing point
// (the dart lands at 3.1 s, the puff lasts under half a second); one that bursts a balloon none.
TEST(InterfacePlay, AMissPuffsWhereTheDartLandsAndAHitDoesNot) {
  const glm::ivec2 size(540, 960);  // the scripts' touches are for this size
  auto puffOf = [&](const std::string& script) -> std::optional<Rect> {
    testsupport::TempDir dir;
    const Screen screen{script, 0, {"--script", kScripts + script, "--seconds", "3.25"}};
    for (const Element& e : RunScreen(dir, screen, size, false).layout.elements)
      if (e.path == "Canvas/InGame/Miss/Puff") return e.rect;
    return std::nullopt;
  };
  const std::optional<Rect> miss = puffOf("miss.json");
  ASSERT_TRUE(miss) << "a miss puffs";
  // Where the dart came down: the lower middle of the field, below the first row of balloons.
  const glm::vec2 centre(miss->x + miss->w / 2, miss->y + miss->h / 2);
  EXPECT_NEAR(centre.x, 262, 25);
  EXPECT_NEAR(centre.y, 570, 25);
  EXPECT_FALSE(puffOf("throw.json")) << "a dart that burst a balloon does not";
}

// Nothing of the result screen (dim layer, celebration, panels) is drawn over the progress bar,
// and its panels keep off it, so the filled bar stays in view.
TEST_P(InterfaceLayout, TheResultAndTheFailureKeepClearOfTheProgressBar) {
  const glm::ivec2 size = GetParam();
  for (const Screen& screen : Screens(size)) {
    if (screen.name != "result" && screen.name != "failure") continue;
    SCOPED_TRACE(screen.name + " at " + SizeName(size));
    testsupport::TempDir dir;
    const Layout layout = RunScreen(dir, screen, size, false).layout;
    std::vector<Element> bar;
    int panel = 0;
    for (const Element& e : layout.elements) {
      if (e.path.rfind("Canvas/Common/Progress/", 0) == 0) bar.push_back(e);
      if (e.path.rfind("Canvas/Result/", 0) != 0) continue;
      const bool isPanel = e.path.rfind("Canvas/Result/Success", 0) == 0 ||
                           e.path.rfind("Canvas/Result/Fail", 0) == 0;
      panel += isPanel;
      for (const Element& b : bar) {  // the bar's parts drawn before this element
        EXPECT_FALSE(e.rect.Overlaps(b.rect)) << e.path << " is drawn over " << b.path;
      }
      if (!isPanel) continue;
      for (const Element& b : layout.elements) {
        if (b.path.rfind("Canvas/Common/Progress/", 0) != 0) continue;
        EXPECT_FALSE(e.rect.Overlaps(b.rect)) << e.path << " covers " << b.path;
      }
    }
    ASSERT_FALSE(bar.empty());
    ASSERT_GT(panel, 0);
  }
}

TEST_P(InterfaceLayout, TheResultShowsTheStageItsDartsAndItsBestComboAndAFailureSaysWhy) {
  const glm::ivec2 size = GetParam();
  std::vector<Screen> screens = Screens(size);
  // The result comes at 17.9 s on the smaller screen and 14.8 s on the taller, the bot presses
  // NEXT about 0.95 s later: the figures are read just before, once they have counted in.
  const std::string countedIn = size.y == 960 ? "18.7" : "15.6";
  screens.push_back({"result, counted in", 0, {"--autoplay", "--seconds", countedIn}});
  auto textsOf = [&](const std::string& name) {
    std::vector<std::string> texts;
    for (const Screen& screen : screens)
      if (screen.name == name) {
        testsupport::TempDir dir;
        for (const Element& e : RunScreen(dir, screen, size, false).layout.elements)
          if (e.kind == "text") texts.push_back(e.path + "=" + e.text);
      }
    return texts;
  };
  auto has = [](const std::vector<std::string>& texts, const std::string& entry) {
    return std::find(texts.begin(), texts.end(), entry) != texts.end();
  };
  // The bot clears stage 0 with a best combo of four (seed 1), in seven darts on the smaller
  // screen and five on the taller, where its strokes and releases fall on other pixels; the
  // figures are read once they have counted in.
  const std::vector<std::string> result = textsOf("result, counted in");
  const std::string darts = size.y == 960 ? "7" : "5";
  EXPECT_TRUE(has(result, "Canvas/Result/Success/Stage/Value=0"))
      << ::testing::PrintToString(result);
  EXPECT_TRUE(has(result, "Canvas/Result/Success/Darts/Value=" + darts))
      << ::testing::PrintToString(result);
  EXPECT_TRUE(has(result, "Canvas/Result/Success/Combo/Value=4"));
  EXPECT_TRUE(has(result, "Canvas/Result/Success/Next/Label=NEXT: STAGE 1"));
  const std::vector<std::string> failure = textsOf("failure");
  EXPECT_TRUE(has(failure, "Canvas/Result/Fail/Reason=You hit a dark balloon"))
      << ::testing::PrintToString(failure);
}

INSTANTIATE_TEST_SUITE_P(PhoneSizes, InterfaceLayout,
                         ::testing::Values(glm::ivec2(540, 960), glm::ivec2(1080, 2340)),
                         [](const auto& info) { return SizeName(info.param); });

// Relative luminance of an sRGB pixel.
double Luminance(glm::ivec3 c) {
  auto channel = [](int v) {
    const double s = v / 255.0;
    return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * channel(c.r) + 0.7152 * channel(c.g) + 0.0722 * channel(c.b);
}

double Ratio(double a, double b) {
  return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

// A text's contrast as drawn: what is behind it is the most common luminance of its rectangle
// (glyphs cover well under half of it); the text is the cores of its strokes, the top or bottom
// 3 % of the pixels (past the antialiased edges) on the side its own colour lies, so that
// something else dark or bright in the rectangle is not taken for it.
double TextContrast(const PngImage& image, const Rect& r, glm::vec4 colour) {
  std::vector<double> lum;
  const int x0 = std::max(0, static_cast<int>(std::ceil(r.x)));
  const int y0 = std::max(0, static_cast<int>(std::ceil(r.y)));
  const int x1 = std::min(image.Width(), static_cast<int>(r.x + r.w));
  const int y1 = std::min(image.Height(), static_cast<int>(r.y + r.h));
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) lum.push_back(Luminance(image.At(x, y)));
  if (lum.size() < 16) return 0;
  std::sort(lum.begin(), lum.end());
  const double behind = lum[lum.size() / 2];
  const double own = Luminance(glm::ivec3(glm::round(glm::vec3(colour) * 255.0f)));
  const double strokes =
      own > behind ? lum[lum.size() - 1 - lum.size() * 3 / 100] : lum[lum.size() * 3 / 100];
  return Ratio(strokes, behind);
}

struct ContrastCase {
  std::string screen;
  int stage;  // its colour pair is stage modulo the palette's five
};

class TextContrastOnScreen : public ::testing::TestWithParam<ContrastCase> {};

// Every text reaches 4.5:1 against what is behind it; titles of a tenth of the screen's width or
// more 3:1.
TEST_P(TextContrastOnScreen, EveryTextIsReadableAgainstWhatIsBehindIt) {
  const glm::ivec2 size(540, 960);
  for (Screen screen : Screens(size)) {
    if (screen.name != GetParam().screen) continue;
    screen.stage = GetParam().stage;
    SCOPED_TRACE(screen.name + " on stage " + std::to_string(screen.stage));
    testsupport::TempDir dir;
    const Shot shot = RunScreen(dir, screen, size, true);
    ASSERT_EQ(shot.image.Width(), size.x) << shot.err;
    const size_t first = FirstReachable(shot.layout);
    int measured = 0;
    for (size_t i = first; i < shot.layout.elements.size(); ++i) {
      const Element& e = shot.layout.elements[i];
      if (e.kind != "text" || e.text.empty()) continue;
      // Only what the player reads: the banner is the advertiser's.
      if (e.path.rfind("Canvas/", 0) != 0) continue;
      const double needed = e.fontSize >= 0.075 * size.x ? 3.0 : 4.5;
      const double contrast = TextContrast(shot.image, e.rect, e.color);
      EXPECT_GE(contrast, needed) << '"' << e.text << "\" (" << e.path << ")";
      ++measured;
    }
    EXPECT_GT(measured, 0);
  }
}

std::vector<ContrastCase> ContrastCases() {
  std::vector<ContrastCase> cases;
  for (int stage = 0; stage < 5; ++stage) cases.push_back({"lobby", stage});
  cases.push_back({"settings", 0});
  cases.push_back({"failure", 7});
  cases.push_back({"result", 0});
  return cases;
}

INSTANTIATE_TEST_SUITE_P(ColourPairs, TextContrastOnScreen, ::testing::ValuesIn(ContrastCases()),
                         [](const auto& info) {
                           return info.param.screen + "_stage" + std::to_string(info.param.stage);
                         });

}  // namespace
