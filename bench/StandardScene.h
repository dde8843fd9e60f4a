// The standard benchmark scene, shared by the headless and the drawn benchmark: the real game
// composed from the real assets, a camera looking down at the playfield floor (a static box on
// layer 10), N balloons from the real basic-balloon template scattered in a 3 × 3 × 3 cube above
// it (gravity off, never meeting each other), 5 static box obstacles on layer 15, and every
// 0.5 s a dart launched horizontally from above to land on a random floor point, with one aim
// ray cast (length 30, layers 11 and 15) per launch; a balloon the dart touches bursts and is
// removed. One physics step of 1/60 s per frame, frames back to back.
//
// Drawn, the game's renderer joins the scene on an offscreen 540 × 960 window (SDL's offscreen
// video driver unless SDL_VIDEODRIVER says otherwise) and every frame is drawn and presented; the
// benchmark presents it itself, right after the frame, to tell the present's share apart.
#pragma once

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/BuildSettings.h"
#include "app/GameApp.h"
#include "engine/core/Object.h"
#include "engine/core/Random.h"
#include "engine/core/Scene.h"
#include "engine/di/Container.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Contact.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RigidBody.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Window.h"
#include "game/hub/GameManager.h"
#include "game/hub/ResourceManager.h"
#include "game/stages/Stage.h"
#include "game/stages/StageManager.h"
#include "game/world/Layers.h"
#include "game/world/NonTarget.h"
#include "game/world/Target.h"

namespace bench {

inline constexpr float kFrame = 1.0f / 60.0f;
inline constexpr int kWarmUpFrames = 30;
inline constexpr int kMeasuredFrames = 600;
inline constexpr int kFramesPerDart = 30;
inline constexpr glm::vec3 kCubeCentre{0, 3.5f, 0.5f};
inline constexpr float kDropHeight = 8.0f;
inline constexpr float kDartSpeed = 6.0f;
// Loading screen, then the lobby.
inline constexpr int kFramesToLobby = 66;

// Quiet, reproducible surroundings for every benchmark: no sound card, no display needed.
inline void QuietEnvironment() {
  setenv("ALSOFT_DRIVERS", "null", 0);
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
}

// A fresh data directory, removed with everything in it.
class TempDataDir {
 public:
  TempDataDir() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "popfield-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data())) path_ = pattern;
  }
  ~TempDataDir() {
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
  }
  TempDataDir(const TempDataDir&) = delete;
  TempDataDir& operator=(const TempDataDir&) = delete;
  const std::filesystem::path& Path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// The real game on the real assets, headless or drawn into an offscreen window.
struct BenchGame {
  std::unique_ptr<TempDataDir> data = std::make_unique<TempDataDir>();
  std::unique_ptr<engine::Window> window;  // outlives the game, whose renderer draws into it
  std::unique_ptr<app::GameApp> game;
  // Drawn, the renderer presents each frame it draws; false leaves that to the benchmark.
  bool presentInFrame = true;

  ~BenchGame() { game.reset(); }
  engine::Scene& Scene() { return game->GetScene(); }

  bool Compose(bool drawn, std::string& error, uint64_t seed = 1) {
    QuietEnvironment();
    if (data->Path().empty()) return error = "no temp dir", false;
    app::GameAppConfig config;
    config.assetDir = POPFIELD_ASSET_DIR;
    config.dataDir = data->Path();
    config.silent = true;
    config.seed = seed;
    if (!app::LoadBuildSettings(config.assetDir / "build.json", {}, config.build, error))
      return false;
    std::string renderError;
    if (drawn) {
      engine::WindowSettings settings;
      settings.vsync = false;  // frames back to back: the figure is the work, not the refresh
      window = engine::Window::Open(settings, error);
      if (!window) return false;
      config.viewportSize = window->DrawableSize();
      config.prepareScene = [&](engine::Scene& scene) {
        engine::RenderSettings render;
        render.assetDir = config.assetDir;
        render.present = presentInFrame;
        render.shadows = config.build.shadows;  // the kind the game ships (build.json)
        auto system = engine::RenderSystem::Create(*window, render, renderError);
        if (system) scene.AddSystem(std::move(system));
      };
    }
    engine::Random::Shared().Seed(seed);
    game = app::GameApp::Create(config, error);
    if (!game) return false;
    if (!renderError.empty()) return error = renderError, false;
    return true;
  }
};

// The benchmark's dart: a small swept trigger that bursts and removes every balloon it touches
// and ends on the floor or an obstacle.
class BenchDart : public engine::Component {
 public:
  int* bursts = nullptr;

 protected:
  void OnTriggerEnter(const engine::Contact& contact) override {
    if (contact.otherLayer == game::Layers::kBalloon) {
      if (auto* target = contact.other->GetComponent<game::Target>()) {
        target->OnExplosion();
        GetScene().Destroy(*contact.other);
        ++*bursts;
      }
    } else if (contact.otherLayer == game::Layers::kPlayfield ||
               contact.otherLayer == game::Layers::kObstacle) {
      GetScene().Destroy(GetObject());
    }
  }
  void OnLateUpdate() override {
    if (GetObject().GetWorldPosition().y < -5) GetScene().Destroy(GetObject());
  }
};

struct StandardScene {
  BenchGame bench;
  int bursts = 0;
  int frame = 0;
  double presentSeconds = 0;  // spent presenting the frames drawn, summed

  engine::Scene& Scene() { return bench.Scene(); }

  bool Build(int balloons, bool awake, bool drawn, std::string& error) {
    bench.presentInFrame = false;  // Frame presents, timed on its own
    if (!bench.Compose(drawn, error)) return false;
    for (int i = 0; i < kFramesToLobby; ++i) Scene().Frame(kFrame);

    auto& catalogue = bench.game->GetContainer().Resolve<game::ResourceManager>();
    // The lobby's stage steps aside: the benchmark brings its own balloons.
    if (game::Stage* lobby = bench.game->GetGameManager().ActiveStage())
      lobby->GetObject().SetActive(false);
    // The scene is the playfield alone: the lobby's interface (and the promotion clip it plays)
    // would otherwise be measured with it.
    for (engine::Object* root : Scene().GetRoots())
      if (root->GetName() == "Canvas") root->SetActive(false);
    game::Stage& stage = catalogue.EmptyStage();
    engine::Random& random = engine::Random::Shared();
    std::vector<game::Target*> targets;
    for (int i = 0; i < balloons; ++i) {
      game::Target& balloon = catalogue.BasicTarget();
      balloon.GetObject().SetWorldPosition(kCubeCentre + glm::vec3(random.Range(-1.5f, 1.5f),
                                                                   random.Range(-1.5f, 1.5f),
                                                                   random.Range(-1.5f, 1.5f)));
      if (auto* body = balloon.GetObject().GetComponent<engine::RigidBody>())
        body->SetSleepingAllowed(!awake);
      targets.push_back(&balloon);
    }
    std::vector<game::NonTarget*> obstacles;
    const glm::vec3 places[] = {{-2.5f, 0.5f, -1.5f},
                                {2.5f, 0.5f, -1.5f},
                                {0, 0.5f, -2.5f},
                                {-2.0f, 0.5f, 2.5f},
                                {2.0f, 0.5f, 2.5f}};
    for (const glm::vec3& at : places) {
      engine::Object& block = Scene().CreateObject("Obstacle");
      block.SetLayer(game::Layers::kObstacle);
      block.SetWorldPosition(at);
      block.AddComponent<engine::BoxCollider>();
      obstacles.push_back(&block.AddComponent<game::NonTarget>());
    }
    stage.SetTargets(targets, obstacles);
    stage.ActivateStage();
    Scene().Frame(kFrame);
    if (!awake)
      for (game::Target* t : targets)
        if (auto* body = t->GetObject().GetComponent<engine::RigidBody>()) body->Sleep();
    return true;
  }

  void LaunchDart() {
    engine::Random& random = engine::Random::Shared();
    const glm::vec3 landing{random.Range(-3.0f, 3.0f), 0, random.Range(-2.5f, 3.5f)};
    const float heading = random.Range(0.0f, 6.2831853f);
    const glm::vec3 velocity{kDartSpeed * std::cos(heading), 0, kDartSpeed * std::sin(heading)};
    const float fall = std::sqrt(2 * kDropHeight / 9.81f);
    const glm::vec3 start = landing - velocity * fall + glm::vec3(0, kDropHeight, 0);
    // The aim ray of the throw, from the camera to the landing point.
    const glm::vec3 camera{0, 12, -6};
    auto hit = engine::PhysicsWorld::Of(Scene()).Raycast(camera, landing - camera, 30.0f,
                                                         game::Layers::kAimMask);
    benchmark::DoNotOptimize(hit);
    engine::Object& dart = Scene().CreateObject("Dart");
    dart.SetWorldPosition(start);
    dart.AddComponent<engine::SphereCollider>(0.05f).SetTrigger(true);
    auto& body = dart.AddComponent<engine::RigidBody>();
    body.SetContinuous(true);
    body.SetVelocity(velocity);
    dart.AddComponent<BenchDart>().bursts = &bursts;
  }

  void Frame() {
    if (frame++ % kFramesPerDart == 0) LaunchDart();
    Scene().Frame(kFrame);
    if (bench.window) {
      const auto before = std::chrono::steady_clock::now();
      bench.window->Present();
      presentSeconds +=
          std::chrono::duration<double>(std::chrono::steady_clock::now() - before).count();
    }
  }
};

// Arguments: N, and 1 to keep the balloons awake (0 lets them sleep). Time is per frame.
inline void RunStandardScene(benchmark::State& state, bool drawn) {
  const int balloons = static_cast<int>(state.range(0));
  const bool awake = state.range(1) != 0;
  StandardScene world;
  std::string error;
  if (!world.Build(balloons, awake, drawn, error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  for (int i = 0; i < kWarmUpFrames; ++i) world.Frame();
  world.presentSeconds = 0;
  for (auto _ : state) world.Frame();
  state.counters["bursts"] = world.bursts;
  if (drawn)
    state.counters["present_ms"] =
        world.presentSeconds * 1e3 / static_cast<double>(state.iterations());
  // What the last frame drew, to tell the renderer's share from the scene's.
  if (auto* render = world.Scene().GetSystem<engine::RenderSystem>()) {
    state.counters["draws"] = render->Stats().drawCalls;
    state.counters["mesh_triangles"] = render->Stats().meshTriangles;
  }
  state.SetLabel(awake ? "awake" : "sleeping");
}

}  // namespace bench
