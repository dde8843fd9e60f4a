// The game in a page: the canvas with its WebGL 2 context, the game composed on the packed
// assets (mounted at /assets) with its save in a folder kept in the browser's storage, and one
// frame each time the browser draws, timed by the real clock. The frame loop outlives main(),
// which returns once the loop is handed to the browser.
#include <emscripten.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <iostream>
#include <memory>
#include <string>

#include "app/BuildSettings.h"
#include "app/GameApp.h"
#include "app/OutsideServices.h"
#include "app/web/BrowserSave.h"
#include "app/web/ConsoleLog.h"
#include "app/web/PagePlay.h"
#include "app/web/SafeArea.h"
#include "engine/core/Random.h"
#include "engine/core/Scene.h"
#include "engine/input/TouchInput.h"
#include "engine/reactive/Subscription.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Window.h"
#include "engine/ui/UiSystem.h"
#include "game/hub/GameManager.h"
#include "platform/social/DesktopSocialSdk.h"

namespace app {

namespace {

constexpr const char* kAssetDir = "/assets";
// Its own folder, mounted on the browser's lasting storage (BrowserSave).
constexpr const char* kDataDir = "/popfield";

// The page shows why the game could not start (index.html defines the handler).
// clang-format off
EM_JS(void, ShowFailure, (const char* message), {
  if (Module.onGameFailure) Module.onGameFailure(UTF8ToString(message));
});
// clang-format on

// Tells the page each state the game enters ("Lobby", "InGame"...), for whatever the page does
// with it (the lobby check waits for "Lobby").
// clang-format off
EM_JS(void, ShowGameState, (const char* state), {
  if (Module.onGameState) Module.onGameState(UTF8ToString(state));
});
// clang-format on

struct Page {
  std::unique_ptr<engine::Window> window;
  std::unique_ptr<GameApp> game;
  PageOptions options;  // from the page's address
  std::unique_ptr<PagePlay> play;
  engine::Subscription states;
  double lastFrameMs = 0;
};

// Lives as long as the page: nothing of it is ever torn down.
Page* page = nullptr;

void Fail(const std::string& message) {
  std::cerr << "popfield: " << message << "\n";
  ShowFailure(message.c_str());
}

// Composes the game once its save folder is back from the browser's storage; false with the
// page told why when the game cannot start.
bool Compose() {
  GameAppConfig config;
  config.assetDir = kAssetDir;
  config.dataDir = kDataDir;
  std::string error;
  if (!LoadBuildSettings(config.assetDir / "build.json", {}, config.build, error)) {
    Fail(error);
    return false;
  }
  engine::Window& window = *page->window;
  std::string renderError;
  config.prepareScene = [&](engine::Scene& scene) {
    engine::UiSystem::Of(scene).SetScreenSize(window.DrawableSize());
    engine::TouchInput::Of(scene).Connect(window);
    auto render = engine::RenderSystem::Create(window, {config.assetDir}, renderError);
    if (render) scene.AddSystem(std::move(render));
  };
  // Like a window, each visit plays new generated layouts, unless the address names a seed.
  const auto seed = page->options.seed.value_or(
      static_cast<uint64_t>(std::chrono::system_clock::now().time_since_epoch().count()));
  engine::Random::Shared().Seed(seed);
  config.seed = seed;
  config.viewportSize = window.DrawableSize();
  page->game = GameApp::Create(config, error);
  if (!page->game || !renderError.empty()) {
    Fail(page->game ? renderError : error);
    return false;
  }
  page->states = page->game->GetGameManager().gameStateSubject.Subscribe(
      [](game::GameStates state) { ShowGameState(std::string(game::ToString(state)).c_str()); });
  page->play = std::make_unique<PagePlay>(*page->game, page->options, seed);
  page->lastFrameMs = emscripten_get_now();
  return true;
}

// The real time since the last frame; the scene's clock clamps a long one (a tab in the
// background stops the frames, and its first frame back would otherwise be huge).
void Frame() {
  if (!page->game) {
    if (!BrowserSave::IsLoaded()) return;
    if (!Compose()) {
      emscripten_cancel_main_loop();
      return;
    }
  }
  const double now = emscripten_get_now();
  const double seconds = std::max(0.0, (now - page->lastFrameMs) / 1000.0);
  page->lastFrameMs = now;
  // A page never asks to close; the events are the canvas's touches, mouse and size.
  page->window->PumpEvents();
  page->game->GetOutsideServices().Social().SetWindowShown(!page->window->IsHidden());
  page->play->Step();
  ApplySafeArea(engine::UiSystem::Of(page->game->GetScene()));
  page->game->GetScene().Frame(static_cast<float>(seconds));
}

int Run(int argc, char** argv) {
  page = new Page();
  page->options = PagePlay::ReadOptions(argc, argv);
  RouteLogToConsole();
  // The canvas's size comes from the page's style sheet and its pixel ratio; the settings'
  // size is only where it starts.
  std::string error;
  page->window = engine::Window::Open({}, error);
  if (!page->window) {
    Fail(error);
    return 1;
  }
  BrowserSave::Load(kDataDir);
  // 0 frames per second: the browser's own drawing rhythm (requestAnimationFrame). The first
  // frames only wait for the save.
  emscripten_set_main_loop(Frame, 0, false);
  return 0;
}

}  // namespace

}  // namespace app

int main(int argc, char** argv) {
  return app::Run(argc, argv);
}
