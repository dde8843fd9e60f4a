#include "app/Program.h"

#include <epoxy/gl.h>

#include <chrono>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "app/Autoplay.h"
#include "app/BuildSettings.h"
#include "app/DevOverlay.h"
#include "app/FrameLoop.h"
#include "app/GameApp.h"
#include "app/Options.h"
#include "app/OutsideServices.h"
#include "app/ScriptedRun.h"
#include "app/Simulator.h"
#include "app/Trace.h"
#include "app/UiLayoutDump.h"
#include "engine/core/Random.h"
#include "engine/core/Scene.h"
#include "engine/di/Container.h"
#include "engine/input/TouchInput.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Window.h"
#include "engine/ui/UiSystem.h"
#include "game/feedback/AudioHandler.h"
#include "game/hub/GameManager.h"
#include "game/world/PlayEvents.h"
#include "platform/ads/DesktopAdSdk.h"
#include "platform/haptics/DesktopHaptics.h"
#include "platform/social/DesktopSocialSdk.h"

#ifndef POPFIELD_ASSET_DIR
#define POPFIELD_ASSET_DIR "assets"
#endif

namespace app {

namespace {

// The trace's sources: every emission into the two state subjects in the order they were made,
// and the game's events. The subscriptions end with the returned holder, before the trace does.
struct TraceHooks {
  GameApp& game;
  std::vector<engine::Subscription> subscriptions;
  ~TraceHooks() {
    game.GetGameManager().gameStateSubject.SetTap({});
    game.GetGameManager().subGameStateSubject.SetTap({});
    game.GetHaptics().SetObserver({});
    game.GetOutsideServices().Ads().SetEventListener({});
    game.GetOutsideServices().Social().SetAppEventListener({});
    game.GetOutsideServices().SetReportListener({});
  }
};

std::unique_ptr<TraceHooks> HookTrace(GameApp& game, Trace& trace) {
  std::unique_ptr<TraceHooks> hooks(new TraceHooks{game, {}});
  game::GameManager& gameManager = game.GetGameManager();
  gameManager.gameStateSubject.SetTap([&trace](game::GameStates state) {
    trace.Write({{"game", game::ToString(state)}});
  });
  gameManager.subGameStateSubject.SetTap([&trace](game::SubGameStates state) {
    trace.Write({{"sub", game::ToString(state)}});
  });
  game.GetHaptics().SetObserver([&trace](const platform::HapticRequest& request) {
    trace.Write({{"event", "haptic"}, {"kind", std::string(request.kind)}});
  });
  if (auto* audio = game.GetContainer().TryResolve<game::AudioHandler>()) {
    hooks->subscriptions.push_back(audio->playedSubject.Subscribe([&trace](std::string_view name) {
      trace.Write({{"event", "sound"}, {"name", std::string(name)}});
    }));
  }
  OutsideServices& outside = game.GetOutsideServices();
  outside.Ads().SetEventListener([&trace](const platform::AdEvent& event) {
    trace.Write({{"event", "ad"},
                 {"kind", platform::ToString(event.format)},
                 {"action", platform::ToString(event.action)}});
  });
  outside.Social().SetAppEventListener([&trace](const platform::AppEvent& event) {
    nlohmann::ordered_json params = nlohmann::ordered_json::object();
    for (const auto& [key, value] : event.parameters) params[key] = value;
    trace.Write({{"event", "analytics"}, {"name", event.name}, {"params", params}});
  });
  outside.SetReportListener([&trace](long status) {
    trace.Write({{"event", "report"}, {"status", status}});
  });
  game::PlayEvents& play = game::PlayEvents::Of(game.GetScene());
  hooks->subscriptions.push_back(play.thrown.Subscribe([&trace](engine::Unit) {
    trace.Write({{"event", "throw"}});
  }));
  // Every burst, a dart's or a blast's, so that a bomb chain shows balloon by balloon.
  hooks->subscriptions.push_back(play.popped.Subscribe([&trace](game::BalloonTypes type) {
    trace.Write({{"event", "burst"}, {"type", game::ToString(type)}});
  }));
  hooks->subscriptions.push_back(play.landed.Subscribe([&trace](engine::Unit) {
    trace.Write({{"event", "land"}});
  }));
  return hooks;
}

// A player who relaunches the window gets new generated layouts, as replaying a stage does, and
// the trace names the seed to repeat the run with. Headless runs keep 1 unless told otherwise.
uint64_t RunSeed(const Options& options, bool windowed) {
  if (options.seed) return *options.seed;
  if (!windowed) return 1;
  return static_cast<uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
}

int Fail(const std::string& message) {
  std::cerr << "popfield: " << message << "\n";
  return 2;
}

}  // namespace

int RunProgram(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  ParseResult parsed = ParseOptions(args);
  if (!parsed.error.empty()) return Fail(parsed.error);
  const Options& options = parsed.options;
  if (options.help) {
    std::cout << HelpText();
    return 0;
  }
  if (options.simulate) return RunSimulator(options.simulateArgs);

  GameAppConfig config;
  // A developer or a test points a run at another copy of the assets.
  const char* assetDir = std::getenv("POPFIELD_ASSET_DIR");
  config.assetDir = assetDir && *assetDir ? assetDir : POPFIELD_ASSET_DIR;
  config.dataDir =
      options.dataDir.empty() ? DefaultDataDir() : std::filesystem::path(options.dataDir);
  std::string error;
  if (!LoadBuildSettings(config.assetDir / "build.json", options.configFile, config.build, error))
    return Fail(error);

  // A bad script stops the program before anything else is made.
  std::unique_ptr<ScriptedRun> script;
  if (!options.scriptFile.empty()) {
    script = ScriptedRun::Load(options.scriptFile, options.seconds, error);
    if (!script) return Fail(error);
  }

  // Like a bad script, a layout file that cannot be made stops the program before anything else.
  std::unique_ptr<UiLayoutDump> layout;
  if (!options.uiLayoutFile.empty()) {
    layout = UiLayoutDump::Open(options.uiLayoutFile, error);
    if (!layout) return Fail(error);
  }

  if (options.headless && !options.screenshotFile.empty())
    return Fail(
        "--screenshot needs a window (SDL_VIDEODRIVER=offscreen draws one without a display)");
  std::unique_ptr<engine::Window> window;
  if (!options.headless) {
    engine::WindowSettings windowSettings;
    if (options.size) {
      windowSettings.width = options.size->width;
      windowSettings.height = options.size->height;
    }
    window = engine::Window::Open(windowSettings, error);
    if (!window) return Fail(error + " (use --headless to run without a window)");
  }
  // The window's systems join the scene after the engine's own, the renderer last of all.
  std::string renderError;
  config.prepareScene = [&](engine::Scene& scene) {
    if (!window) return;
    engine::UiSystem::Of(scene).SetScreenSize(window->DrawableSize());
    engine::TouchInput::Of(scene).Connect(*window);
    auto render = engine::RenderSystem::Create(*window, {config.assetDir}, renderError);
    if (!render) return;
    render->KeepLastFrame(!options.screenshotFile.empty());
    scene.AddSystem(std::move(render));
  };

  const uint64_t seed = RunSeed(options, window != nullptr);
  engine::Random::Shared().Seed(seed);
  config.silent = options.headless;
  config.seed = seed;
  if (options.size) config.viewportSize = {options.size->width, options.size->height};
  if (window) config.viewportSize = window->DrawableSize();
  std::unique_ptr<GameApp> game = GameApp::Create(config, error);
  if (!game) return Fail(error);
  if (!renderError.empty()) return Fail(renderError);
  engine::Scene& scene = game->GetScene();

  // With a window the overlay is always there for F1; --dev only shows it from the start. It
  // goes before the game and the window, which it hooks into.
  std::unique_ptr<DevOverlay> overlay;
  if (window) {
    overlay = DevOverlay::Create(*window, *game, options.dev, error);
    if (!overlay && options.dev) return Fail(error);
    if (!overlay) std::cerr << "popfield: " << error << " (F1 shows nothing)\n";
    error.clear();
  }

  std::unique_ptr<Trace> trace;
  std::unique_ptr<TraceHooks> traceHooks;
  if (!options.traceFile.empty()) {
    trace = Trace::Open(options.traceFile, scene, error);
    if (!trace) return Fail(error);
    // What a replay of this run passes to --seed.
    trace->Write({{"seed", seed}});
    traceHooks = HookTrace(*game, *trace);
  }

  // Touches from a script or from the bot go through the same touch input as a finger's.
  if (script) script->Start(scene);
  std::unique_ptr<Autoplay> bot;
  if (options.autoplay) {
    AutoplayConfig autoplay;
    autoplay.stages = options.stages.value_or(0);
    autoplay.seed = seed;
    bot = std::make_unique<Autoplay>(*game, autoplay, std::cout);
  }
  // Without a limit of its own, a scripted run ends when its script has run its course.
  const bool limited = options.frames || options.seconds;

  const FrameTiming timing = window             ? FrameTiming::Measured
                             : options.realtime ? FrameTiming::FixedPaced
                                                : FrameTiming::Fixed;
  FrameLoop loop(scene, timing);
  bool open = true;
  loop.Run({options.frames, options.seconds}, [&] {
    if (bot && !bot->Step()) return false;
    if (script && !bot && !limited && !script->Running()) return false;
    if (!window) return true;
    // The renderer draws and presents inside the frame; here only the window's events.
    open = open && window->PumpEvents();
    game->GetOutsideServices().Social().SetWindowShown(!window->IsHidden());
    return open;
  });
  traceHooks.reset();
  // A trace with lines missing would mislead whoever reads it: the run says so and fails.
  const bool traceLost = trace && !trace->Finish(error);
  if (traceLost) std::cerr << "popfield: " << error << "\n";
  const bool layoutLost = layout && !layout->Write(engine::UiSystem::Of(scene), error);
  if (layoutLost) std::cerr << "popfield: " << error << "\n";
  if (!options.screenshotFile.empty()) {
    auto* render = scene.GetSystem<engine::RenderSystem>();
    if (!render || !render->WriteLastFrame(options.screenshotFile, error))
      return Fail(error.empty() ? "no frame was drawn" : error);
  }
  int exitCode = 0;
  if (bot) {
    bot->WriteSummary();
    exitCode = bot->ExitCode();
  }
  return exitCode == 0 && (traceLost || layoutLost) ? 1 : exitCode;
}

}  // namespace app
