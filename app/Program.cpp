#include "app/Program.h"

#include <epoxy/gl.h>

#include <iostream>
#include <string>
#include <vector>

#include "app/BuildSettings.h"
#include "app/FrameLoop.h"
#include "app/GameApp.h"
#include "app/Options.h"
#include "app/Trace.h"
#include "engine/core/Random.h"
#include "engine/core/Scene.h"
#include "engine/render/Window.h"
#include "game/core/GameManager.h"

#ifndef POPFIELD_ASSET_DIR
#define POPFIELD_ASSET_DIR "assets"
#endif

namespace app {

namespace {

// Every emission into the two state subjects, in the order they were made.
void TraceStates(game::GameManager& gameManager, Trace& trace) {
  gameManager.gameStateSubject.SetTap([&trace](game::GameStates state) {
    trace.Write({{"game", game::ToString(state)}});
  });
  gameManager.subGameStateSubject.SetTap([&trace](game::SubGameStates state) {
    trace.Write({{"sub", game::ToString(state)}});
  });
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
  if (options.simulate) return Fail("the balance simulator is not built yet");

  GameAppConfig config;
  config.assetDir = POPFIELD_ASSET_DIR;
  config.dataDir = options.dataDir.empty() ? DefaultDataDir() : std::filesystem::path(options.dataDir);
  std::string error;
  if (!LoadBuildSettings(config.assetDir / "build.json", options.configFile, config.build, error))
    return Fail(error);

  std::unique_ptr<engine::Window> window;
  if (!options.headless) {
    window = engine::Window::Open({}, error);
    if (!window) return Fail(error + " (use --headless to run without a window)");
  }

  engine::Random::Shared().Seed(options.seed);
  std::unique_ptr<GameApp> game = GameApp::Create(config, error);
  if (!game) return Fail(error);
  engine::Scene& scene = game->GetScene();

  std::unique_ptr<Trace> trace;
  if (!options.traceFile.empty()) {
    trace = Trace::Open(options.traceFile, scene, error);
    if (!trace) return Fail(error);
    TraceStates(game->GetGameManager(), *trace);
  }

  FrameLoop loop(scene, options.realtime || window);
  bool open = true;
  loop.Run({options.frames, options.seconds}, [&] {
    if (!window) return true;
    open = open && window->PumpEvents();
    glClearColor(0.93f, 0.95f, 0.98f, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    window->Present();
    return open;
  });
  if (trace) {
    game->GetGameManager().gameStateSubject.SetTap({});
    game->GetGameManager().subGameStateSubject.SetTap({});
  }
  return 0;
}

}  // namespace app
