#include "app/Program.h"

#include <epoxy/gl.h>

#include <chrono>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "app/AssetLocation.h"
#include "app/Autoplay.h"
#include "app/BuildSettings.h"
#include "app/DesignerWatch.h"
#include "app/DevOverlay.h"
#include "app/FrameLoop.h"
#include "app/GameApp.h"
#include "app/Options.h"
#include "app/ScriptedRun.h"
#include "app/Simulator.h"
#include "app/Trace.h"
#include "app/TraceHooks.h"
#include "app/UiLayoutDump.h"
#include "app/Version.h"
#include "app/WindowIcon.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Scene.h"
#include "engine/di/Container.h"
#include "engine/input/TouchInput.h"
#include "engine/reactive/Subscription.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Window.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiSystem.h"
#include "game/compose/OutsideServices.h"
#include "game/feedback/AudioHandler.h"
#include "game/hub/DataManager.h"
#include "game/hub/GameManager.h"
#include "game/stages/StageManager.h"
#include "game/ui/LobbyUI.h"
#include "game/world/PlayEvents.h"
#include "platform/ads/DesktopAdSdk.h"
#include "platform/haptics/DesktopHaptics.h"
#include "platform/social/DesktopSocialSdk.h"

namespace app {

namespace {

// A player who relaunches the window gets new generated layouts, as replaying a stage does, and
// the trace names the seed to repeat the run with. Headless runs keep 1 unless told otherwise.
uint64_t RunSeed(const Options& options, bool windowed) {
  if (options.seed) return *options.seed;
  if (!windowed) return 1;
  return static_cast<uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
}

// Each reload of the designer data: in the trace, and a damaged file's line where the developer
// can see it (the overlay in a window, standard error without one).
void ReportReloads(DesignerWatch& watch, DevOverlay* overlay, Trace* trace) {
  watch.AddListener([overlay, trace](const DesignerReloadOutcome& outcome) {
    if (trace) {
      nlohmann::ordered_json line = {{"event", "reload"}, {"ok", outcome.error.empty()}};
      if (!outcome.error.empty()) line["error"] = outcome.error;
      if (outcome.targets >= 0) line["targets"] = outcome.targets;
      trace->Write(line);
    }
    if (overlay) {
      overlay->SetDataProblem(outcome.error);
      if (!outcome.error.empty()) overlay->SetShown(true);
    } else if (!outcome.error.empty()) {
      engine::Log(engine::LogLevel::Error) << "popfield: " << outcome.error << "\n";
    }
  });
}

// Without a display SDL would open an offscreen window of its own accord, and the game would
// run unseen and end as if it had been played. A run that names its video driver (the tests'
// SDL_VIDEODRIVER=offscreen) gets that driver.
bool NoDisplay() {
  const auto set = [](const char* name) {
    const char* value = std::getenv(name);
    return value && *value;
  };
  return !set("SDL_VIDEODRIVER") && !set("DISPLAY") && !set("WAYLAND_DISPLAY");
}

// --stage N: the stored stage number the game prepares behind the lobby, set before the first
// frame as the developer overlay's Go box sets it later (the overlay's field shows it too).
void OpenStage(GameApp& game, int stage) {
  engine::Container& container = game.GetContainer();
  if (auto* data = container.TryResolve<game::DataManager>()) data->CurrentStage(stage);
  if (auto* stages = container.TryResolve<game::StageManager>()) stages->CustomStage().Set(stage);
}

// The Back key (Esc), as on a phone: it closes what is open over the game, an advert (once its
// close is offered) or the lobby's settings panel; with nothing open in the lobby it ends the run.
// Every change of the save is committed as it is made, so nothing is left to write then.
// Returns false when the run should end.
bool AnswerBack(GameApp& game, engine::Scene& scene) {
  platform::DesktopAdSdk& ads = game.GetOutsideServices().Ads();
  if (ads.Overlay()) {
    ads.PressClose();
    return true;
  }
  game::LobbyUI* lobby = nullptr;
  for (engine::Object* root : scene.GetRoots()) {
    std::vector<game::LobbyUI*> found;
    root->GetComponentsInChildren(found);
    if (!found.empty()) {
      lobby = found.front();
      break;
    }
  }
  if (lobby) {
    engine::RectTransform* panel = lobby->_settingsPanel.Get();
    if (panel && panel->GetObject().IsActiveInHierarchy()) {
      lobby->OnClickSettingsClose();
      return true;
    }
  }
  auto* manager = game.GetContainer().TryResolve<game::GameManager>();
  return !(manager && manager->GameState() == game::GameStates::Lobby);
}

int Fail(const std::string& message) {
  engine::Log(engine::LogLevel::Error) << "popfield: " << message << "\n";
  return 2;
}

// The environment's level holds for every run, the simulator's worker processes included; a flag
// overrides it. A bad value is named once and the default kept.
void LogLevelFromEnvironment() {
  const char* value = std::getenv(engine::kLogLevelVariable);
  if (!value || !*value) return;
  if (const auto level = engine::ParseLogLevel(value))
    engine::SetLogLevel(*level);
  else
    engine::Log(engine::LogLevel::Warning)
        << "popfield: " << engine::BadLogLevelMessage(engine::kLogLevelVariable, value)
        << "; warnings and errors are shown";
}

}  // namespace

int RunProgram(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  LogLevelFromEnvironment();
  ParseResult parsed = ParseOptions(args);
  if (!parsed.error.empty()) return Fail(parsed.error);
  const Options& options = parsed.options;
  if (options.logLevel) engine::SetLogLevel(*options.logLevel);
  if (options.help) {
    std::cout << HelpText();
    return 0;
  }
  if (options.version) {
    std::cout << VersionLine() << "\n";
    return 0;
  }
  if (options.simulate) return RunSimulator(options.simulateArgs);

  GameAppConfig config;
  std::string error;
  const std::optional<std::filesystem::path> assetDir = FindAssetDir(error);
  if (!assetDir) return Fail(error);
  config.assetDir = *assetDir;
  config.dataDir =
      options.dataDir.empty() ? DefaultDataDir() : std::filesystem::path(options.dataDir);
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
  if (!options.headless && NoDisplay())
    return Fail(
        "no display was found (neither DISPLAY nor WAYLAND_DISPLAY is set); use --headless to run "
        "without a window");
  if (!options.headless) {
    engine::WindowSettings windowSettings;
    if (options.size) {
      windowSettings.width = options.size->width;
      windowSettings.height = options.size->height;
    }
    window = engine::Window::Open(windowSettings, error);
    if (!window) return Fail(error + " (use --headless to run without a window)");
    SetWindowIcon(*window, config.assetDir);
  }
  // The window's systems join the scene after the engine's own, the renderer last of all.
  std::string renderError;
  config.prepareScene = [&](engine::Scene& scene) {
    if (!window) return;
    engine::UiSystem::Of(scene).SetScreenSize(window->DrawableSize());
    engine::TouchInput::Of(scene).Connect(*window);
    engine::RenderSettings settings{config.assetDir};
    settings.shadows = config.build.shadows;
    auto render = engine::RenderSystem::Create(*window, settings, renderError);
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
  if (options.stage) OpenStage(*game, *options.stage);

  // With a window the overlay is always there for F1; --dev only shows it from the start. It
  // goes before the game and the window, which it hooks into.
  std::unique_ptr<DevOverlay> overlay;
  if (window) {
    overlay = DevOverlay::Create(*window, *game, options.dev, error);
    if (!overlay && options.dev) return Fail(error);
    if (!overlay)
      engine::Log(engine::LogLevel::Warning) << "popfield: " << error << " (F1 shows nothing)\n";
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

  // Live editing: the designer data is read again between frames once the asset folder settles.
  std::unique_ptr<DesignerWatch> watch;
  if (options.watch) {
    watch = DesignerWatch::Create(*game, error);
    if (!watch) return Fail(error);
    ReportReloads(*watch, overlay.get(), trace.get());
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

  // Edits come in real time: a watched headless run keeps the wall clock's pace.
  const FrameTiming timing = window                              ? FrameTiming::Measured
                             : options.realtime || options.watch ? FrameTiming::FixedPaced
                                                                 : FrameTiming::Fixed;
  FrameLoop loop(scene, timing);
  bool open = true;
  bool backQuits = false;
  const engine::Subscription back = engine::TouchInput::Of(scene).BackSubject().Subscribe(
      [&](const engine::BackPress&) { backQuits = backQuits || !AnswerBack(*game, scene); });
  loop.Run({options.frames, options.seconds}, [&] {
    if (backQuits) return false;
    if (watch) watch->Poll();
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
  if (traceLost) engine::Log(engine::LogLevel::Error) << "popfield: " << error << "\n";
  const bool layoutLost = layout && !layout->Write(engine::UiSystem::Of(scene), error);
  if (layoutLost) engine::Log(engine::LogLevel::Error) << "popfield: " << error << "\n";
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
