// Clicks: a finger that goes down and comes up on the same button, through the layer's pointer
// calls; handlers in code and designer bindings to components that answer clicks.
#include <gtest/gtest.h>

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

// Stands in for a component that answers designer bindings. It stores a call as one string, such
// as "Never()" for an empty argument, so a test can compare method, argument and order together.
// The views are copied, so the record does not depend on the caller's text.
class Receiver : public Component, public ClickReceiver {
 public:
  void OnClick(std::string_view method, std::string_view argument) override {
    calls.push_back(std::string(method) + "(" + std::string(argument) + ")");
  }
  std::vector<std::string> calls;
};

// Members are built in declaration order: the scene first, then the UI system and the objects that
// need it. The constructor body then places the button and adds a counting handler, which is
// therefore the first handler in any test that adds more.
class ButtonTest : public ::testing::Test {
 protected:
  ButtonTest() {
    canvas_.AddComponent<Canvas>();
    auto& rect = buttonObject_.AddComponent<RectTransform>();
    rect.anchor = rect.pivot = {0, 0};
    rect.offset = {100, 100};
    rect.size = {200, 80};  // (100, 100) to (300, 180)
    buttonObject_.AddComponent<Image>();
    button_.AddClickHandler([this] { ++clicks_; });
  }

  Scene scene_;
  UiSystem& ui_ = UiSystem::Of(scene_);
  Object& canvas_ = scene_.CreateObject("Canvas");
  Object& buttonObject_ = scene_.CreateObject("Next", &canvas_);
  Button& button_ = buttonObject_.AddComponent<Button>();
  int clicks_ = 0;
};

TEST_F(ButtonTest, AClickIsADownAndAnUpOnTheSameButton) {
  struct Case {
    const char* name;
    glm::vec2 down, up;
    int clicks;
  };
  const Case cases[] = {
      {"down and up inside", {150, 120}, {290, 170}, 1},
      {"down inside, up outside", {150, 120}, {320, 120}, 0},
      {"down outside, up inside", {90, 120}, {150, 120}, 0},
      {"down and up outside", {90, 120}, {95, 125}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    clicks_ = 0;
    ui_.PointerDown(0, c.down);
    // The y values of the down points lie within the button, so x alone decides: 90 is left of its
    // edge at 100, while 150 is inside.
    EXPECT_EQ(button_.IsPressed(), c.down.x >= 100);
    ui_.PointerUp(0, c.up);
    EXPECT_FALSE(button_.IsPressed());
    EXPECT_EQ(clicks_, c.clicks);
  }
}

TEST_F(ButtonTest, ATouchOnAChildOfTheButtonPressesTheButton) {
  Object& label = scene_.CreateObject("Label", &buttonObject_);
  auto& text = label.AddComponent<Text>();
  text.text = "NEXT";
  text.raycastTarget = true;
  label.AddComponent<RectTransform>().size = {50, 20};
  // The centre of the button: 100 + 200 / 2 and 100 + 80 / 2. The label has no Button of its own,
  // so the press has to reach its parent.
  ui_.PointerDown(0, {200, 140});
  ui_.PointerUp(0, {200, 140});
  EXPECT_EQ(clicks_, 1);
}

TEST_F(ButtonTest, TwoFingersAndOtherButtonsDoNotMixUp) {
  Object& other = scene_.CreateObject("Retry", &canvas_);
  auto& rect = other.AddComponent<RectTransform>();
  rect.anchor = rect.pivot = {0, 0};
  rect.offset = {100, 300};
  rect.size = {200, 80};
  other.AddComponent<Image>();
  int otherClicks = 0;
  other.AddComponent<Button>().AddClickHandler([&] { ++otherClicks; });

  ui_.PointerDown(1, {150, 120});  // finger 1 on Next
  ui_.PointerDown(2, {150, 320});  // finger 2 on Retry
  // Retry is pressed at this moment, but by finger 2. The press must be remembered per finger, or
  // this lift would count as a click on Retry.
  ui_.PointerUp(1, {150, 320});    // finger 1 lifts over Retry: neither
  ui_.PointerUp(2, {150, 330});    // finger 2 lifts on Retry: Retry
  EXPECT_EQ(clicks_, 0);
  EXPECT_EQ(otherClicks, 1);
}

TEST_F(ButtonTest, ButtonsThatCannotBeClickedAreNot) {
  button_.interactable = false;
  ui_.PointerDown(0, {150, 120});
  ui_.PointerUp(0, {150, 120});
  EXPECT_EQ(clicks_, 0);

  // Hidden between the down and the up.
  button_.interactable = true;
  ui_.PointerDown(0, {150, 120});
  // Hiding has to drop the press, and showing again must not bring it back. By the time of the up
  // the button is visible and interactable, so only the lost press prevents the click.
  buttonObject_.SetActive(false);
  buttonObject_.SetActive(true);
  EXPECT_FALSE(button_.IsPressed());
  ui_.PointerUp(0, {150, 120});
  EXPECT_EQ(clicks_, 0);

  // Destroyed between the down and the up.
  ui_.PointerDown(0, {150, 120});
  // No frame runs before the up, so the click must be refused as soon as destruction is requested.
  scene_.Destroy(buttonObject_);
  ui_.PointerUp(0, {150, 120});
  EXPECT_EQ(clicks_, 0);
}

TEST_F(ButtonTest, HandlersRunInOrderThenBindingsAndAHandlerMayDestroyTheButton) {
  std::vector<std::string> order;
  Object& lobby = scene_.CreateObject("Lobby");
  auto& receiver = lobby.AddComponent<Receiver>();
  // A binding names a component, a method and an argument; the click passes the two strings to the
  // receiver's OnClick.
  button_.onClick.push_back({Ref<Component>(&receiver), "OnClickSocial", "https://example.org"});
  button_.AddClickHandler([&] { order.push_back("second"); });
  ui_.PointerDown(0, {150, 120});
  ui_.PointerUp(0, {150, 120});
  EXPECT_EQ(clicks_, 1);
  EXPECT_EQ(order, std::vector<std::string>{"second"});
  EXPECT_EQ(receiver.calls, std::vector<std::string>{"OnClickSocial(https://example.org)"});

  // The first handler destroys the button: nothing after it runs, nothing crashes.
  Object& once = scene_.CreateObject("Once", &canvas_);
  auto& rect = once.AddComponent<RectTransform>();
  rect.anchor = rect.pivot = {0, 0};
  // No size is set here, so the default size must reach at least 50 across and 20 along y from
  // this corner for the touch at (150, 520) to land.
  rect.offset = {100, 500};
  once.AddComponent<Image>();
  auto& onceButton = once.AddComponent<Button>();
  int after = 0;
  onceButton.AddClickHandler([&] { scene_.Destroy(once); });
  onceButton.AddClickHandler([&] { ++after; });
  onceButton.onClick.push_back({Ref<Component>(&receiver), "Never", ""});
  ui_.PointerDown(0, {150, 520});
  ui_.PointerUp(0, {150, 520});
  EXPECT_EQ(after, 0);
  // Still the single call from the first button's click, since both buttons are bound to the same
  // receiver.
  EXPECT_EQ(receiver.calls.size(), 1u);
  // Runs a frame after the click, so that the destruction requested by the handler is carried
  // through while the test is still alive.
  scene_.Frame(1 / 60.f);
}

}  // namespace
}  // namespace engine
