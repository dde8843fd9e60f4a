// The game in a page: the canvas with its WebGL 2 context, the game composed on the packed
// assets (mounted at /assets) with its save in a folder kept in the browser's storage, and one
// frame each time the browser draws, timed by the display's clock (FrameClock). The page's life
// (hidden, shown, its GL context lost and back) reaches the game through PageLife. The frame
// loop outlives main(), which returns once the loop is handed to the browser.
#include <emscripten.h>
#include <emscripten/html5.h>

#include <chrono>
#include <cstdint>
#include <iostream>
#include <memory>
#include <string>

#include "app/BuildSettings.h"
#include "app/GameApp.h"
#include "app/Trace.h"
#include "app/web/BrowserSave.h"
#include "app/web/ConsoleLog.h"
#include "app/web/FrameClock.h"
#include "app/web/PageHaptics.h"
#include "app/web/PageLife.h"
#include "app/web/PagePlay.h"
#include "app/web/SafeArea.h"
#include "app/web/TabLock.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Scene.h"
#include "engine/input/TouchInput.h"
#include "engine/reactive/Subscription.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Window.h"
#include "engine/ui/UiSystem.h"
#include "game/compose/OutsideServices.h"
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

// A named moment of the start on the page's timeline ("popfield:<name>", performance marks):
// tools/web/measure.mjs reads them for the first frame's breakdown.
// clang-format off
EM_JS(void, MarkStart, (const char* name), {
  if (self.performance && performance.mark) performance.mark('popfield:' + UTF8ToString(name));
});
// clang-format on

// Sound starts at the player's first gesture, the only moment every browser lets it start (and
// its output costs the first frame nothing): each gesture the browser counts as one tells the
// program (popfield_gesture) from inside its own handler, where a sound output made or resumed
// is allowed to play. One made outside such a handler (the game composed after the gesture)
// starts suspended; the next gestures resume it, until it runs.
// clang-format off
EM_JS(void, ListenForGestures, (), {
  const types = ['pointerdown', 'pointerup', 'touchstart', 'touchend', 'mousedown', 'keydown'];
  const heard = () => {
    Module._popfield_gesture();
    const outputs = typeof AL !== 'undefined' && AL.contexts ? Object.values(AL.contexts) : [];
    const running = outputs.filter((c) => c && c.audioCtx && c.audioCtx.state === 'running');
    for (const c of outputs) if (c && c.audioCtx && c.audioCtx.state === 'suspended') c.audioCtx.resume();
    if (outputs.length && running.length === outputs.length)
      for (const type of types) window.removeEventListener(type, heard, true);
  };
  for (const type of types) window.addEventListener(type, heard, {capture: true, passive: true});
});
// clang-format on

struct Page {
  std::unique_ptr<engine::Window> window;
  std::unique_ptr<GameApp> game;
  PageOptions options;  // from the page's address
  std::unique_ptr<PagePlay> play;
  engine::Subscription states;
  FrameClock clock;
  std::unique_ptr<PageLife> life;
  bool saveAsked = false;  // the save is read once this tab holds it (TabLock)
  bool gestured = false;   // the player has touched, clicked or pressed a key
  bool firstFrameDone = false;
  bool soundsDecoded = false;  // every sound decoded, after the first frame (one a frame)
};

// Lives as long as the page: nothing of it is ever torn down.
Page* page = nullptr;

void Fail(const std::string& message) {
  engine::Log(engine::LogLevel::Error) << "popfield: " << message << "\n";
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
  // A context lost before or while the renderer is made (its shaders then fail) stops nothing:
  // the game starts undrawn and PageLife makes the renderer once the browser restores it.
  bool renderLater = false;
  config.prepareScene = [&](engine::Scene& scene) {
    engine::UiSystem::Of(scene).SetScreenSize(window.DrawableSize());
    engine::TouchInput::Of(scene).Connect(window);
    engine::RenderSettings settings{config.assetDir};
    settings.shadows = config.build.shadows;
    auto render = engine::RenderSystem::Create(window, settings, renderError);
    if (render) {
      scene.AddSystem(std::move(render));
    } else if (emscripten_is_webgl_context_lost(emscripten_webgl_get_current_context())) {
      renderError.clear();
      renderLater = true;
    }
  };
  // Like a window, each visit plays new generated layouts, unless the address names a seed.
  const auto seed = page->options.seed.value_or(
      static_cast<uint64_t>(std::chrono::system_clock::now().time_since_epoch().count()));
  engine::Random::Shared().Seed(seed);
  config.seed = seed;
  config.viewportSize = window.DrawableSize();
  config.stepDone = MarkStart;
  // Nothing sounds before the first touch: the output opens then, each sound when first played.
  config.audioAtStart = true;
  config.soundsDecodedWhenPlayed = true;
  page->game = GameApp::Create(config, error);
  if (!page->game || !renderError.empty()) {
    Fail(page->game ? renderError : error);
    return false;
  }
  page->states = page->game->GetGameManager().gameStateSubject.Subscribe(
      [](game::GameStates state) { ShowGameState(std::string(game::ToString(state)).c_str()); });
  page->play = std::make_unique<PagePlay>(*page->game, page->options, seed);
  engine::Scene& scene = page->game->GetScene();
  PageLife::MakeRender makeRender;
  if (renderLater) {
    engine::RenderSettings settings{config.assetDir};
    settings.shadows = config.build.shadows;
    makeRender = [settings](std::string& error) -> engine::RenderSystem* {
      auto render = engine::RenderSystem::Create(*page->window, settings, error);
      if (!render) return nullptr;
      return &page->game->GetScene().AddSystem(std::move(render));
    };
  }
  page->life = std::make_unique<PageLife>(
      page->game->GetOutsideServices().Social(), scene.GetSystem<engine::RenderSystem>(),
      page->clock,
      [](const nlohmann::ordered_json& fields) {
        if (Trace* trace = page->play->GetTrace()) trace->Write(fields);
      },
      std::move(makeRender));
  page->life->Listen();
  PageHaptics::Follow(page->game->GetHaptics());
  if (page->gestured) page->game->StartAudio();
  return true;
}

// The save is read once this tab holds it: at once when the lock comes (not at the next frame).
void AskForSave() {
  if (page->saveAsked) return;
  MarkStart("lock");
  page->saveAsked = true;
  BrowserSave::Load(kDataDir);
}

// One animation frame at `timestampMs`, the moment the display shows it; false ends the loop.
EM_BOOL Frame(double timestampMs, void*) {
  if (!page->game) {
    if (!TabLock::IsHeld()) return EM_TRUE;
    AskForSave();
    if (!BrowserSave::IsLoaded()) return EM_TRUE;
    MarkStart("save");
    if (!Compose()) return EM_FALSE;
  }
  const float seconds = page->clock.Next(timestampMs);
  // A page never asks to close; the events are the canvas's touches, mouse and size.
  page->window->PumpEvents();
  // A hidden page has nothing to show and nothing to play: the game stands still (browsers stop
  // its frames anyway; this holds where one does not).
  if (!page->life->IsShown()) return EM_TRUE;
  page->play->Step();
  ApplySafeArea(engine::UiSystem::Of(page->game->GetScene()));
  page->game->GetScene().Frame(seconds);
  if (!page->firstFrameDone) {
    page->firstFrameDone = true;
    MarkStart("frame");
  } else if (!page->soundsDecoded) {
    // The sounds not heard yet are decoded while the lobby shows, one a frame, so that the first
    // touch does not wait for them.
    page->soundsDecoded = !page->game->DecodeNextSound();
  }
  return EM_TRUE;
}

int Run(int argc, char** argv) {
  MarkStart("main");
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
  MarkStart("window");
  // A lost context is restored only when its loss was handled: until the game is composed (and
  // PageLife listens), this keeps one lost while the page starts from being given up for good.
  emscripten_set_webglcontextlost_callback(
      "#canvas", nullptr, EM_FALSE, [](int, const void*, void*) -> EM_BOOL { return EM_TRUE; });
  ListenForGestures();
  TabLock::Request(AskForSave);
  // The browser's own drawing rhythm (requestAnimationFrame), with its timestamps. The first
  // frames only wait for this tab's turn with the save, then for the save.
  emscripten_request_animation_frame_loop(Frame, nullptr);
  return 0;
}

}  // namespace

}  // namespace app

// The frames the game has run, as the page's tests read it beside the game's time (PagePlay);
// -1 before the game is composed.
extern "C" EMSCRIPTEN_KEEPALIVE double popfield_game_frame() {
  return app::page && app::page->game
             ? static_cast<double>(app::page->game->GetScene().Time().frame)
             : -1;
}

// The page's touch `identifier` (SDL's finger id for it) was cancelled: the browser or the
// system took it. The page keeps the event from SDL, which would make it a lift and a throw.
extern "C" EMSCRIPTEN_KEEPALIVE void popfield_touch_cancelled(double identifier) {
  if (app::page && app::page->game)
    engine::TouchInput::Of(app::page->game->GetScene())
        .CancelTouch(static_cast<SDL_FingerID>(identifier));
}

// The player's gesture (ListenForGestures): the sound output opens at the first one.
extern "C" EMSCRIPTEN_KEEPALIVE void popfield_gesture() {
  if (!app::page) return;
  app::page->gestured = true;
  if (app::page->game) app::page->game->StartAudio();
}

int main(int argc, char** argv) {
  return app::Run(argc, argv);
}
