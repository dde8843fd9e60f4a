// A layered text follows its owner: every layer shows the owner's text, and fades with it while
// keeping its own colour and its opacity relative to the owner's.
#include "game/ui/TextLayersUI.h"

#include <gtest/gtest.h>

#include "engine/core/Object.h"
#include "engine/core/Scene.h"
#include "engine/ui/Text.h"

namespace game {
namespace {

constexpr float kFrame = 1.0f / 60.0f;

TEST(TextLayersUI, TheLayersRepeatTheOwnersTextAndFadeWithIt) {
  engine::Scene scene;
  engine::Object& owner = scene.CreateObject("Combo");
  engine::Text& text = owner.AddComponent<engine::Text>();
  text.text = "combo 1";
  text.color = {0.1f, 0.1f, 0.2f, 0.0f};
  owner.AddComponent<TextLayersUI>();
  engine::Text& outline = scene.CreateObject("Outline", &owner).AddComponent<engine::Text>();
  outline.color = {0.1f, 0.1f, 0.2f, 1.0f};
  engine::Text& shade = scene.CreateObject("Shade", &owner).AddComponent<engine::Text>();
  shade.color = {0.0f, 0.0f, 0.0f, 0.5f};
  scene.Frame(kFrame);
  EXPECT_EQ(outline.text, "combo 1");
  EXPECT_FLOAT_EQ(outline.color.a, 0.0f) << "hidden with the owner";

  struct Case {
    const char* text;
    float alpha;
  };
  for (const Case& c : {Case{"combo 2", 1.0f}, Case{"combo 3", 0.5f}, Case{"NEXT STAGE", 0.0f},
                        Case{"combo 4", 1.0f}}) {
    SCOPED_TRACE(c.text);
    text.text = c.text;
    text.color.a = c.alpha;
    scene.Frame(kFrame);
    for (const engine::Text* layer : {&outline, &shade}) EXPECT_EQ(layer->text, c.text);
    EXPECT_FLOAT_EQ(outline.color.a, c.alpha);
    EXPECT_FLOAT_EQ(shade.color.a, 0.5f * c.alpha) << "its own opacity relative to the owner's";
    EXPECT_FLOAT_EQ(shade.color.r, 0.0f) << "its own colour";
  }
}

}  // namespace
}  // namespace game
