// The developer overlay on a real GL context over the real game: drawn into the frame the
// renderer keeps, shown and hidden by its keys through the window's events, and unhooked when it
// goes.
#include <gtest/gtest.h>

#include <SDL.h>

#include <memory>
#include <string>
#include <vector>

#include "../support/AppFixture.h"
#include "app/DevOverlay.h"
#include "engine/core/Scene.h"
#include "engine/input/TouchInput.h"
#include "engine/render/GlTestSupport.h"
#include "engine/render/RenderSystem.h"
#include "game/dev/DevTools.h"
#include "platform/haptics/DesktopHaptics.h"

namespace game::testing {
namespace {

// The panel's opaque background, as the overlay sets it: (0.08, 0.09, 0.11).
constexpr int kPanel[3] = {20, 23, 28};

class DevOverlayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window_ = engine::testing::SharedTestWindow();
    ASSERT_TRUE(window_);
    app::GameAppConfig config = apptest::RealAssetsConfig(data_.Path());
    config.viewportSize = window_->DrawableSize();
    std::string renderError;
    config.prepareScene = [&](engine::Scene& scene) {
      engine::TouchInput::Of(scene).Connect(*window_);
      engine::RenderSettings settings;
      settings.assetDir = config.assetDir;
      settings.present = false;
      auto render = engine::RenderSystem::Create(*window_, settings, renderError);
      if (!render) return;
      render->KeepLastFrame(true);
      scene.AddSystem(std::move(render));
    };
    game_ = apptest::ComposeGame(config);
    ASSERT_TRUE(game_);
    ASSERT_EQ(renderError, "");
    std::string error;
    overlay_ = app::DevOverlay::Create(*window_, *game_, true, error);
    ASSERT_TRUE(overlay_) << error;
  }
  void TearDown() override {
    overlay_.reset();
    game_.reset();
  }

  engine::Scene& Scene() { return game_->GetScene(); }
  void Frame() { Scene().Frame(apptest::kFrame); }
  void Press(SDL_Keycode key) {
    SDL_Event event{};
    event.type = SDL_KEYDOWN;
    event.key.keysym.sym = key;
    ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
    event.type = SDL_KEYUP;
    ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
    EXPECT_TRUE(window_->PumpEvents());
  }
  // The share of the last frame's pixels, where the panel opens at the top left, that have the
  // panel's background colour.
  double PanelShare() {
    glm::ivec2 size;
    const std::vector<unsigned char>& pixels =
        Scene().GetSystem<engine::RenderSystem>()->LastFrame(size);
    int matching = 0, all = 0;
    for (int y = 120; y < 220; ++y)
      for (int x = 12; x < 240; ++x, ++all) {
        const engine::testing::Rgba p = engine::testing::PixelAt(pixels, size, {x, y});
        matching += std::abs(p.r - kPanel[0]) <= 3 && std::abs(p.g - kPanel[1]) <= 3 &&
                    std::abs(p.b - kPanel[2]) <= 3;
      }
    return static_cast<double>(matching) / all;
  }

  engine::Window* window_ = nullptr;
  testsupport::TempDir data_;
  std::unique_ptr<app::GameApp> game_;
  std::unique_ptr<app::DevOverlay> overlay_;
};

TEST_F(DevOverlayTest, ItsKeysShowAndHideThePanelInTheFrame) {
  Frame();
  Frame();
  EXPECT_TRUE(overlay_->IsShown());
  EXPECT_GT(PanelShare(), 0.4);

  Press(SDLK_F1);
  EXPECT_FALSE(overlay_->IsShown());
  Frame();
  EXPECT_LT(PanelShare(), 0.01);

  Press(SDLK_BACKQUOTE);
  EXPECT_TRUE(overlay_->IsShown());
  Frame();
  EXPECT_GT(PanelShare(), 0.4);
  // Every frame drawn after the first has a time, hidden or not.
  EXPECT_EQ(overlay_->Tools().Frames().Count(), 3u);
}

TEST_F(DevOverlayTest, GoneItLeavesTheFrameTheTouchesAndTheHapticsToTheGame) {
  Frame();
  overlay_.reset();
  Frame();
  EXPECT_LT(PanelShare(), 0.01);
  std::vector<engine::Finger> downs;
  engine::TouchInput& touches = engine::TouchInput::Of(Scene());
  auto listen =
      touches.FingerDownSubject().Subscribe([&](const engine::Finger& f) { downs.push_back(f); });
  SDL_Event press{};
  press.type = SDL_MOUSEBUTTONDOWN;
  press.button.button = SDL_BUTTON_LEFT;
  press.button.x = 40;
  press.button.y = 40;
  touches.HandleEvent(press, window_->WindowSize(), window_->DrawableSize());
  Frame();
  EXPECT_EQ(downs.size(), 1u);
  game_->GetHaptics().Vibrate();  // nobody left listening besides the game's own record
  EXPECT_EQ(game_->GetHaptics().Requests().back().kind, "Vibrate");
}

}  // namespace
}  // namespace game::testing
