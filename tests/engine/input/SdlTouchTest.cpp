// Real SDL events through a window: a touch-screen finger and the mouse, pushed into SDL's queue
// and pumped by the window into the connected touch input.
#include <gtest/gtest.h>

#include <SDL.h>

#include <vector>

#include "engine/core/Scene.h"
#include "engine/input/TouchInput.h"
#include "engine/render/GlTestSupport.h"

namespace engine {
namespace {

TEST(SdlTouchTest, WindowEventsBecomeFingers) {
  Window* window = testing::SharedTestWindow();
  ASSERT_TRUE(window);
  Scene scene;
  TouchInput& input = TouchInput::Of(scene);
  input.Connect(*window);
  std::vector<Finger> set, up;
  input.OnFingerSet([&](const Finger& f) { set.push_back(f); });
  input.OnFingerUp([&](const Finger& f) { up.push_back(f); });

  SDL_Event touch{};
  touch.type = SDL_FINGERDOWN;
  touch.tfinger.touchId = 7;
  touch.tfinger.fingerId = 42;
  touch.tfinger.x = 0.25f;
  touch.tfinger.y = 0.5f;
  ASSERT_EQ(SDL_PushEvent(&touch), 1) << SDL_GetError();
  SDL_Event click{};
  click.type = SDL_MOUSEBUTTONDOWN;
  click.button.button = SDL_BUTTON_LEFT;
  click.button.state = SDL_PRESSED;
  click.button.x = 500;
  click.button.y = 900;
  ASSERT_EQ(SDL_PushEvent(&click), 1) << SDL_GetError();
  EXPECT_TRUE(window->PumpEvents());
  scene.Frame(1 / 60.f);
  // The window's points are its pixels here, so positions come through unscaled.
  ASSERT_EQ(set.size(), 2u);
  EXPECT_EQ(set[0].index, 0);
  EXPECT_EQ(set[0].screenPosition, glm::vec2(500, 900));
  EXPECT_EQ(set[1].index, 1);
  EXPECT_EQ(set[1].screenPosition, glm::vec2(135, 480));

  touch.type = SDL_FINGERUP;
  ASSERT_EQ(SDL_PushEvent(&touch), 1);
  EXPECT_TRUE(window->PumpEvents());
  scene.Frame(1 / 60.f);
  ASSERT_EQ(up.size(), 1u);
  EXPECT_EQ(up[0].index, 1);
  EXPECT_EQ(set.size(), 3u);  // the mouse finger is still down

  input.Disconnect();
  click.type = SDL_MOUSEBUTTONUP;
  ASSERT_EQ(SDL_PushEvent(&click), 1);
  EXPECT_TRUE(window->PumpEvents());  // nobody listens any more
  scene.Frame(1 / 60.f);
  EXPECT_EQ(up.size(), 1u);
}

}  // namespace
}  // namespace engine
