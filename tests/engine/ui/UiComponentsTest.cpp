// The interface components as designers write them: a screen read from a template, laid out, and
// clicked through a designer binding; and the one line a wrong binding gets.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/EngineComponents.h"
#include "engine/assets/AssetLibrary.h"
#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/Template.h"
#include "engine/core/Object.h"
#include "engine/core/Scene.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiSystem.h"

namespace engine {
namespace {

// The click target of the test screen. It derives from ClickReceiver as well as Component, which
// is what lets a binding name it.
class Lobby : public Component, public ClickReceiver {
 public:
  void OnClick(std::string_view method, std::string_view argument) override {
    // Builds an owned string from both views, so the record does not depend on how long the
    // caller's text lives.
    calls.push_back(std::string(method) + "(" + std::string(argument) + ")");
  }
  std::vector<std::string> calls;
};

// A valid component that is no ClickReceiver, for the binding that must be refused.
class Plain : public Component {};

// AWrongFieldGetsOneLine edits this text by searching for exact pieces, spaces included, and
// changes the first match. Reformatting a searched line, or repeating such a piece earlier, breaks
// those cases. The binding sits on Social, while the Lobby it names is a component of the root.
constexpr const char* kScreen = R"({
  "name": "Screen", "components": [
    {"type": "Canvas", "referenceResolution": [540, 960], "scaleMode": "MatchWidth", "sortOrder": 2},
    {"type": "Lobby"}, {"type": "Plain"}],
  "children": [
    {"name": "Background", "components": [
      {"type": "RectTransform", "anchor": [0, 0], "anchorMax": [1, 1], "size": [0, 0]},
      {"type": "Image", "color": [0, 0, 0, 0.5], "raycastTarget": false}]},
    {"name": "Social", "components": [
      {"type": "RectTransform", "anchor": [1, 1], "pivot": [1, 1], "offset": [-20, -20], "size": [120, 60]},
      {"type": "Image", "color": "#3366CC", "preserveAspect": true},
      {"type": "Button", "pressedTint": 0.7,
       "onClick": [{"target": ".#Lobby", "method": "OnClickSocial", "argument": "https://example.org/p"}]}],
     "children": [
       {"name": "Label", "components": [
         {"type": "RectTransform", "anchor": [0, 0], "anchorMax": [1, 1], "size": [0, 0]},
         {"type": "Text", "text": "Follow", "fontSize": 28, "bold": true, "verticalAlign": "Top",
          "lineSpacing": 1.2, "raycastTarget": false, "align": "Left"}]}]}
  ]
})";

class UiComponentsTest : public ::testing::Test {
 protected:
  UiComponentsTest() {
    // Both the engine's types and the two test types have to be in the registry before Load hands
    // it to the template reader, since the screen names them all by string.
    RegisterEngineComponents(registry_);
    registry_.Register<Lobby>("Lobby");
    registry_.Register<Plain>("Plain");
  }
  // Syntax errors and template errors leave through the same result. Both steps get the same file
  // name, which is why each message can be expected to start with "screen.json: ".
  LoadResult<std::shared_ptr<const Template>> Load(const std::string& text) {
    auto json = ParseJson(text, "screen.json");
    if (!json) return json.Error();
    return Template::FromJson(*json, "screen.json", "screen", registry_, assets_);
  }

  ComponentRegistry registry_;
  AssetLibrary assets_;
};

TEST_F(UiComponentsTest, AScreenFromATemplateIsLaidOutAndClickedThroughItsBinding) {
  auto screen = Load(kScreen);
  ASSERT_TRUE(screen) << screen.Error().message;
  Scene scene;
  UiSystem& ui = UiSystem::Of(scene);
  ui.SetScreenSize({1080, 2340});  // a tall phone: width-matched, two pixels per reference pixel
  Object& root = (*screen)->Instantiate(scene);
  // The path starts below the root, so it does not include "Screen".
  const Text* label = root.Find("Social/Label")->GetComponent<Text>();
  ASSERT_NE(label, nullptr);
  EXPECT_TRUE(label->bold);
  EXPECT_EQ(label->verticalAlign, TextVerticalAlign::Top);
  EXPECT_FLOAT_EQ(label->lineSpacing, 1.2f);
  EXPECT_EQ(root.GetComponent<Canvas>()->settings.sortOrder, 2);

  // The social button sits 20 reference pixels in from the bottom-right corner.
  const auto at = ui.ScreenPositionOf(*root.Find("Social"));
  ASSERT_TRUE(at);
  // The scale is 1080 / 540 = 2, so the offset of 20 becomes 40 pixels. The position reported is
  // that of the pivot, which at (1, 1) is the button's bottom-right corner.
  EXPECT_NEAR(at->x, 1080 - 40, 1e-3);
  EXPECT_NEAR(at->y, 2340 - 40, 1e-3);
  // The half-transparent background is no raycast target: the middle of the screen is free.
  EXPECT_FALSE(ui.IsOverInterface({540, 1170}));

  // The button covers (800, 2180) to (1040, 2300), 120 x 60 at twice the size. Press and release
  // both fall inside, with the same pointer number. The label lies over the whole button but is no
  // raycast target, so the press reaches the button.
  ui.PointerDown(0, {1000, 2280});
  EXPECT_TRUE(root.Find("Social")->GetComponent<Button>()->IsPressed());
  ui.PointerUp(0, {1010, 2290});
  // Comparing the whole list also proves that the click arrived exactly once.
  EXPECT_EQ(root.GetComponent<Lobby>()->calls,
            std::vector<std::string>{"OnClickSocial(https://example.org/p)"});
}

TEST_F(UiComponentsTest, AWrongFieldGetsOneLine) {
  struct Case {
    const char* name;
    std::string from, to;
    const char* message;
  };
  // Each case spoils one place in a valid screen. The text removed for the missing method includes
  // its comma, so the JSON still parses and the error comes from the template reader.
  const Case cases[] = {
      {"a binding to a component that does not answer clicks", "\".#Lobby\"", "\".#Plain\"",
       "Plain does not answer clicks"},
      {"a binding without its method", R"("method": "OnClickSocial", )", "",
       "method: missing required field"},
      {"an unknown scale mode", "\"MatchWidth\"", "\"Stretch\"", "scaleMode: unknown name"},
      {"a reference resolution of nothing", "[540, 960]", "[0, 960]",
       "referenceResolution: must be greater"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string text = kScreen;
    const size_t at = text.find(c.from);
    // Without this, a piece that no longer occurs in kScreen would leave nothing to replace.
    ASSERT_NE(at, std::string::npos);
    text.replace(at, c.from.size(), c.to);
    auto screen = Load(text);
    ASSERT_FALSE(screen);
    // rfind with position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(screen.Error().message.rfind("screen.json: ", 0), 0u) << screen.Error().message;
    EXPECT_NE(screen.Error().message.find(c.message), std::string::npos) << screen.Error().message;
  }
}

}  // namespace
}  // namespace engine
