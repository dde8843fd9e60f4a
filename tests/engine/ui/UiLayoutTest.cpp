// Layout and hit testing of the interface layer: where elements land for anchors, pivots,
// stretching, scaled and turned parents and screen sizes, and which elements a finger finds.
#include <gtest/gtest.h>

#include <glm/gtc/quaternion.hpp>
#include <optional>
#include <string>
#include <vector>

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

struct Placement {
  Placement(glm::vec2 anchor, glm::vec2 pivot, glm::vec2 offset, glm::vec2 size,
            std::optional<glm::vec2> anchorMax = std::nullopt)
      : anchor(anchor), pivot(pivot), offset(offset), size(size), anchorMax(anchorMax) {}
  glm::vec2 anchor, pivot, offset, size;
  std::optional<glm::vec2> anchorMax;
};

class UiLayoutTest : public ::testing::Test {
 protected:
  Object& AddElement(const std::string& name, Object* parent, const Placement& place,
                     bool withImage = true) {
    Object& object = scene_.CreateObject(name, parent);
    auto& rect = object.AddComponent<RectTransform>();
    rect.anchor = place.anchor;
    rect.pivot = place.pivot;
    rect.offset = place.offset;
    rect.size = place.size;
    rect.anchorMax = place.anchorMax;
    if (withImage) object.AddComponent<Image>();
    return object;
  }
  Object* HitObject(glm::vec2 at) {
    auto hit = ui_.HitTest(at);
    return hit ? hit->object : nullptr;
  }

  Scene scene_;
  UiSystem& ui_ = UiSystem::Of(scene_);
  Object& canvas_ = [this]() -> Object& {
    Object& o = scene_.CreateObject("Canvas");
    o.AddComponent<Canvas>();
    return o;
  }();
};

struct PlacementCase {
  const char* name;
  glm::ivec2 screen;
  Placement place;
  glm::vec2 topLeft, bottomRight;  // expected screen rectangle
};

TEST_F(UiLayoutTest, ElementsLandWhereAnchorPivotOffsetAndScreenSay) {
  const PlacementCase cases[] = {
      {"top-left corner", {540, 960}, {{0, 0}, {0, 0}, {10, 20}, {100, 50}}, {10, 20}, {110, 70}},
      {"bottom-right corner",
       {540, 960},
       {{1, 1}, {1, 1}, {-10, -10}, {100, 100}},
       {430, 850},
       {530, 950}},
      {"centred",
       {540, 960},
       {{0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {200, 100}},
       {170, 430},
       {370, 530}},
      {"pivot unlike anchor",
       {540, 960},
       {{0.5f, 0}, {0, 1}, {0, 100}, {60, 40}},
       {270, 60},
       {330, 100}},
      {"stretched with margins",
       {540, 960},
       {{0, 0}, {0.5f, 0.5f}, {0, 0}, {-40, -40}, glm::vec2(1, 1)},
       {20, 20},
       {520, 940}},
      {"stretched across the top",
       {540, 960},
       {{0, 0}, {0.5f, 0}, {0, 0}, {0, 80}, glm::vec2(1, 0)},
       {0, 0},
       {540, 80}},
      {"twice the reference screen",
       {1080, 1920},
       {{0, 0}, {0, 0}, {10, 10}, {100, 100}},
       {20, 20},
       {220, 220}},
      // A wider screen: the reference height fits, the width grows to 720 reference pixels.
      {"wide screen keeps the height",
       {1080, 960},
       {{1, 0}, {1, 0}, {0, 0}, {100, 100}},
       {980, 0},
       {1080, 100}},
  };
  for (const PlacementCase& c : cases) {
    SCOPED_TRACE(c.name);
    Scene scene;
    UiSystem& ui = UiSystem::Of(scene);
    ui.SetScreenSize(c.screen);
    Object& root = scene.CreateObject("Canvas");
    root.AddComponent<Canvas>();
    Object& element = scene.CreateObject("E", &root);
    auto& rect = element.AddComponent<RectTransform>();
    rect.anchor = c.place.anchor;
    rect.pivot = c.place.pivot;
    rect.offset = c.place.offset;
    rect.size = c.place.size;
    rect.anchorMax = c.place.anchorMax;
    const std::vector<UiElement>& laid = ui.Layout();
    ASSERT_EQ(laid.size(), 1u);
    const auto corners = laid[0].ScreenCorners();
    EXPECT_NEAR(corners[0].x, c.topLeft.x, 1e-3);
    EXPECT_NEAR(corners[0].y, c.topLeft.y, 1e-3);
    EXPECT_NEAR(corners[2].x, c.bottomRight.x, 1e-3);
    EXPECT_NEAR(corners[2].y, c.bottomRight.y, 1e-3);
  }
}

struct SafeCase {
  const char* name;
  glm::ivec2 screen;
  SafeInsets insets;
  Placement place;
  glm::vec2 topLeft, bottomRight;  // expected screen rectangle
};

// A phone's notch and gesture bar: canvases cover the screen less the safe insets, their reference
// fitted into what is left, so an element on an edge stays clear of them, and a finger finds it
// there.
TEST_F(UiLayoutTest, CanvasesKeepClearOfTheSafeInsets) {
  const Placement topLeft{{0, 0}, {0, 0}, {10, 20}, {100, 50}};
  const Placement bottomRight{{1, 1}, {1, 1}, {-10, -10}, {100, 100}};
  // 1170 x 2532 with 141 above and 102 below: 1170 x 2289 left, the reference width fits
  // (13 / 6 screen pixels per reference pixel) and the canvas is 1056.46 reference pixels high.
  const float s = 1170.0f / 540.0f;
  const SafeCase cases[] = {
      {"notch: the top row moves down",
       {1170, 2532},
       {0, 141, 0, 102},
       topLeft,
       {10 * s, 141 + 20 * s},
       {110 * s, 141 + 70 * s}},
      {"gesture bar: the bottom row moves up",
       {1170, 2532},
       {0, 141, 0, 102},
       bottomRight,
       {430 * s, 2430 - 110 * s},
       {530 * s, 2430 - 10 * s}},
      // Sideways insets narrow the canvas; the reference width then fits 390 pixels.
      {"side insets",
       {540, 960},
       {100, 0, 50, 0},
       topLeft,
       {100 + 10 * (390.0f / 540), 20 * (390.0f / 540)},
       {100 + 110 * (390.0f / 540), 70 * (390.0f / 540)}},
      {"no insets", {540, 960}, {}, topLeft, {10, 20}, {110, 70}},
      // A device's bad report: negative insets count as none, insets that would leave nothing
      // of an axis leave that axis whole.
      {"negative insets", {540, 960}, {-20, -30, -5, -5}, topLeft, {10, 20}, {110, 70}},
      {"insets that meet", {540, 960}, {0, 500, 0, 460}, topLeft, {10, 20}, {110, 70}},
  };
  for (const SafeCase& c : cases) {
    SCOPED_TRACE(c.name);
    Scene scene;
    UiSystem& ui = UiSystem::Of(scene);
    ui.SetScreenSize(c.screen);
    ui.SetSafeInsets(c.insets);
    Object& root = scene.CreateObject("Canvas");
    root.AddComponent<Canvas>();
    Object& element = scene.CreateObject("E", &root);
    auto& rect = element.AddComponent<RectTransform>();
    rect.anchor = c.place.anchor;
    rect.pivot = c.place.pivot;
    rect.offset = c.place.offset;
    rect.size = c.place.size;
    element.AddComponent<Image>();
    const std::vector<UiElement>& laid = ui.Layout();
    ASSERT_EQ(laid.size(), 1u);
    const auto corners = laid[0].ScreenCorners();
    EXPECT_NEAR(corners[0].x, c.topLeft.x, 1e-2);
    EXPECT_NEAR(corners[0].y, c.topLeft.y, 1e-2);
    EXPECT_NEAR(corners[2].x, c.bottomRight.x, 1e-2);
    EXPECT_NEAR(corners[2].y, c.bottomRight.y, 1e-2);
    const auto hit = ui.HitTest((c.topLeft + c.bottomRight) * 0.5f);
    EXPECT_TRUE(hit && hit->object == &element);
  }
  // Elements outside any canvas follow the default canvas, into the same safe rectangle.
  Scene scene;
  UiSystem& ui = UiSystem::Of(scene);
  ui.SetScreenSize({1170, 2532});
  ui.SetSafeInsets({0, 141, 0, 102});
  Object& loose = scene.CreateObject("Loose");
  auto& rect = loose.AddComponent<RectTransform>();
  rect.anchor = topLeft.anchor;
  rect.pivot = topLeft.pivot;
  rect.offset = topLeft.offset;
  rect.size = topLeft.size;
  ASSERT_EQ(ui.Layout().size(), 1u);
  EXPECT_NEAR(ui.Layout()[0].ScreenCorners()[0].y, 141 + 20 * s, 1e-2);
}

TEST_F(UiLayoutTest, ObjectScalePositionAndTurnApplyAboutThePivotAndPassToChildren) {
  // A 200 x 200 panel at the centre, scaled 2: it covers (70, 280) to (470, 680).
  Object& panel = AddElement("Panel", &canvas_, {{0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {200, 200}});
  panel.SetLocalScale({2, 2, 1});
  Object& child = AddElement("Child", &panel, {{0, 0}, {0, 0}, {0, 0}, {50, 50}});
  EXPECT_EQ(HitObject({160, 370}), &child);  // inside the child's 100 x 100 screen square
  EXPECT_EQ(HitObject({175, 300}), &panel);  // just right of it: the panel
  EXPECT_EQ(HitObject({65, 300}), nullptr);  // left of the scaled panel

  // The local position adds to the offset, in reference pixels: 10 right moves 20 on screen.
  child.SetLocalPosition({10, 0, 0});
  EXPECT_EQ(HitObject({175, 300}), &child);

  // A quarter turn about z turns a wide bar upright (anticlockwise on screen).
  Object& bar = AddElement("Bar", &canvas_, {{0.5f, 0}, {0.5f, 0.5f}, {0, 100}, {200, 20}});
  bar.SetLocalRotation(glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 0, 1)));
  EXPECT_EQ(HitObject({270, 180}), &bar);     // 80 below the pivot: inside once upright
  EXPECT_EQ(HitObject({350, 100}), nullptr);  // 80 right of it: inside only when wide
}

TEST_F(UiLayoutTest, HitTestIgnoresWhatCannotBeSeenOrTouched) {
  const Placement whole{{0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {200, 200}};
  const glm::vec2 centre(270, 480);
  struct Case {
    const char* name;
    void (*prepare)(Object& element, Object& parent);
    bool hit;
  };
  const Case cases[] = {
      {"visible image", [](Object&, Object&) {}, true},
      {"inactive element", [](Object& e, Object&) { e.SetActive(false); }, false},
      {"inactive parent", [](Object&, Object& p) { p.SetActive(false); }, false},
      {"disabled image", [](Object& e, Object&) { e.GetComponent<Image>()->SetEnabled(false); },
       false},
      {"transparent image", [](Object& e, Object&) { e.GetComponent<Image>()->color.a = 0; },
       false},
      {"not a raycast target",
       [](Object& e, Object&) { e.GetComponent<Image>()->raycastTarget = false; }, false},
      {"scaled to nothing",
       [](Object& e, Object&) {
         e.SetLocalScale({0, 0, 0});
       },
       false},
      {"a text, by default",
       [](Object& e, Object&) {
         e.GetComponent<Image>()->SetEnabled(false);
         e.AddComponent<Text>().text = "combo 3";
       },
       false},
      {"a text that asks to be hit",
       [](Object& e, Object&) {
         e.GetComponent<Image>()->SetEnabled(false);
         auto& text = e.AddComponent<Text>();
         text.text = "tap";
         text.raycastTarget = true;
       },
       true},
      {"a button without an image",
       [](Object& e, Object&) {
         e.GetComponent<Image>()->SetEnabled(false);
         e.AddComponent<Button>();
       },
       true},
      {"a destroyed element", [](Object& e, Object&) { e.GetScene().Destroy(e); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Object& parent = scene_.CreateObject(std::string("Parent ") + c.name, &canvas_);
    Object& element = AddElement("Element", &parent, whole);
    c.prepare(element, parent);
    EXPECT_EQ(ui_.IsOverInterface(centre), c.hit);
    EXPECT_FALSE(ui_.IsOverInterface({5, 5}));
    scene_.Destroy(parent);
    scene_.Frame(1 / 60.f);
  }
}

TEST_F(UiLayoutTest, TheTopMostElementIsFoundFirst) {
  const Placement square{{0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {100, 100}};
  Object& back = AddElement("Back", &canvas_, square);
  Object& front = AddElement("Front", &canvas_, square);
  EXPECT_EQ(HitObject({270, 480}), &front);  // later siblings draw over earlier ones

  // A canvas with a higher sort order is over one that comes later in the hierarchy.
  Object& overlay = scene_.CreateObject("Overlay");
  overlay.AddComponent<Canvas>().settings.sortOrder = 5;
  Object& popup = AddElement("Popup", &overlay, square);
  Object& lowCanvas = scene_.CreateObject("Low");
  lowCanvas.AddComponent<Canvas>().settings.sortOrder = -1;
  AddElement("Under", &lowCanvas, square);
  EXPECT_EQ(HitObject({270, 480}), &popup);
  popup.SetActive(false);
  EXPECT_EQ(HitObject({270, 480}), &front);
  (void)back;
}

TEST_F(UiLayoutTest, ObjectsWithoutRectTransformFillTheirParentOrShowTheirSprite) {
  // A plain container passes its parent's rectangle on; an image with a sprite and no rectangle
  // sits centred at the sprite's size.
  Object& container = scene_.CreateObject("Container", &canvas_);
  Object& logo = scene_.CreateObject("Logo", &container);
  auto sprite = std::make_shared<Sprite>(Sprite{"logo", "textures/logo.png", 512, 256});
  logo.AddComponent<Image>().sprite = sprite;
  const auto screen = ui_.Layout();
  ASSERT_EQ(screen.size(), 1u);
  EXPECT_EQ(screen[0].object, &logo);
  const auto corners = screen[0].ScreenCorners();
  EXPECT_NEAR(corners[0].x, 14, 1e-3);
  EXPECT_NEAR(corners[0].y, 352, 1e-3);
  EXPECT_NEAR(corners[2].x, 526, 1e-3);
  EXPECT_NEAR(corners[2].y, 608, 1e-3);
}

TEST_F(UiLayoutTest, ScreenPositionsCanBeReadAndSetThroughScaledParents) {
  Object& panel = AddElement("Panel", &canvas_, {{0, 0}, {0, 0}, {40, 40}, {200, 200}});
  panel.SetLocalScale({0.5f, 0.5f, 1});
  Object& title = AddElement("Title", &panel, {{0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {80, 20}});
  ASSERT_TRUE(ui_.ScreenPositionOf(title).has_value());
  EXPECT_NEAR(ui_.ScreenPositionOf(title)->x, 90, 1e-3);  // 40 + 100 * 0.5

  ASSERT_TRUE(ui_.SetScreenPosition(title, {300, 500}));
  const glm::vec2 now = *ui_.ScreenPositionOf(title);
  EXPECT_NEAR(now.x, 300, 1e-3);
  EXPECT_NEAR(now.y, 500, 1e-3);
  // Through the half-scale parent, 210 screen pixels are 420 reference pixels of offset.
  EXPECT_NEAR(title.GetComponent<RectTransform>()->offset.x, 420, 1e-3);

  title.SetActive(false);
  EXPECT_FALSE(ui_.ScreenPositionOf(title).has_value());
  EXPECT_FALSE(ui_.SetScreenPosition(title, {0, 0}));
}

// The game's own kinds of interface pieces, derived from the engine's.
class Badge : public Image {};
class Tap : public Button {};

TEST_F(UiLayoutTest, DerivedPiecesTakePartAndTheOrderFollowsTheTree) {
  const Placement square{{0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {100, 100}};
  Object& back = AddElement("Back", &canvas_, square, false);
  back.AddComponent<Badge>();
  Object& front = AddElement("Front", &canvas_, square);
  EXPECT_EQ(HitObject({270, 480}), &front);

  // Moved under a later sibling, the badge is drawn last and so is on top.
  Object& later = scene_.CreateObject("Later", &canvas_);
  back.SetParent(&later, false);
  EXPECT_EQ(HitObject({270, 480}), &back);
  back.GetComponent<Badge>()->SetEnabled(false);
  EXPECT_EQ(HitObject({270, 480}), &front);

  // A button of a derived type is found and clicked.
  Object& corner = AddElement("Corner", &canvas_, {{0, 0}, {0, 0}, {0, 0}, {60, 60}}, false);
  int clicks = 0;
  corner.AddComponent<Tap>().AddClickHandler([&] { ++clicks; });
  EXPECT_EQ(HitObject({30, 30}), &corner);
  ui_.PointerDown(0, {30, 30});
  ui_.PointerUp(0, {31, 31});
  EXPECT_EQ(clicks, 1);
}

TEST(CanvasSettingsTest, ScaleFollowsTheMode) {
  CanvasSettings settings;  // 540 x 960
  EXPECT_FLOAT_EQ(settings.ScaleFor({1080, 1920}), 2);
  EXPECT_FLOAT_EQ(settings.ScaleFor({1080, 2340}), 2);             // tall phone: width limits
  EXPECT_FLOAT_EQ(settings.ScaleFor({1536, 2048}), 2048.f / 960);  // tablet: height limits
  settings.scaleMode = CanvasScale::MatchWidth;
  EXPECT_FLOAT_EQ(settings.ScaleFor({1536, 2048}), 1536.f / 540);
  settings.scaleMode = CanvasScale::MatchHeight;
  EXPECT_FLOAT_EQ(settings.ScaleFor({1080, 2340}), 2340.f / 960);
}

}  // namespace
}  // namespace engine
