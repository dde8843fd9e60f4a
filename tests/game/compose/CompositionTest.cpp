#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "../support/GameFixture.h"
#include "engine/assets/ComponentRegistry.h"
#include "engine/core/Object.h"
#include "engine/core/Scene.h"
#include "game/hub/GameManager.h"

namespace game {
namespace {

std::vector<std::string> gLog;

// Logs the moments of composition it lives through; bound from the scene as an initialisable.
// Three types, so that each is bound under its own type as the scene's components are.
template <int N>
class Probe : public engine::Component, public engine::Initializable {
 public:
  std::string_view TypeName() const override { return "Probe"; }
  void Inject(engine::Container& container) override {
    gameManager_ = &container.Resolve<GameManager>();
    gLog.push_back("inject");
  }
  void Initialize() override { gLog.push_back("initialize"); }

 protected:
  void OnCreate() override {
    // GameManager exists and already listens, first, before any creation hook.
    gLog.push_back(gameManager_->gameStateSubject.SubscriberCount() >= 1 ? "create"
                                                                         : "create-early");
    subscription_ = gameManager_->gameStateSubject.Subscribe([](GameStates state) {
      gLog.push_back(std::string("state:") + std::string(ToString(state)));
    });
  }
  void OnStart() override { gLog.push_back("start"); }

 private:
  GameManager* gameManager_ = nullptr;
  engine::Subscription subscription_;
};

// An installer placed in the test's scene: binds each probe of the scene under its own type, as
// the composition binds the game's components.
class ProbeInstaller : public engine::Component, public engine::Installer {
 public:
  std::string_view TypeName() const override { return "ProbeInstaller"; }
  void InstallBindings(engine::Container& container) override {
    Bind<0>(container);
    Bind<1>(container);
    Bind<2>(container);
  }

 private:
  template <int N>
  void Bind(engine::Container& container) {
    std::vector<Probe<N>*> found;
    for (engine::Object* root : GetScene().GetRoots()) root->GetComponentsInChildren(found);
    ASSERT_EQ(found.size(), 1u);
    container.BindInstance<Probe<N>>(*found[0]);
  }
};

void RegisterProbes(engine::ComponentRegistry& registry) {
  registry.Register<Probe<0>>("Probe0");
  registry.Register<Probe<1>>("Probe1");
  registry.Register<Probe<2>>("Probe2");
  registry.Register<ProbeInstaller>("ProbeInstaller");
}

size_t First(const std::string& entry) {
  return static_cast<size_t>(std::find(gLog.begin(), gLog.end(), entry) - gLog.begin());
}
size_t Last(const std::string& entry) {
  auto it = std::find(gLog.rbegin(), gLog.rend(), entry);
  return it == gLog.rend() ? gLog.size() : static_cast<size_t>(gLog.rend() - it - 1);
}

TEST(Composition, RunsInjectionCreationInitializeStartInThatOrder) {
  gLog.clear();
  testsupport::TempDir data;
  testsupport::GameConfig config = testsupport::RealAssetsConfig(data.Path());
  config.sceneFile = POPFIELD_TEST_DATA_DIR "/composition/scene.json";
  config.registerComponents = RegisterProbes;
  auto game = testsupport::ComposeGame(config);
  ASSERT_TRUE(game);
  EXPECT_TRUE(std::find(gLog.begin(), gLog.end(), "start") == gLog.end())
      << "no start hook before the first frame";
  game->GetScene().Frame(testsupport::kFrame);

  ASSERT_EQ(std::count(gLog.begin(), gLog.end(), "inject"), 3);
  ASSERT_EQ(std::count(gLog.begin(), gLog.end(), "create"), 3);
  ASSERT_EQ(std::count(gLog.begin(), gLog.end(), "initialize"), 3);
  ASSERT_EQ(std::count(gLog.begin(), gLog.end(), "start"), 3);
  EXPECT_LT(Last("inject"), First("create"));
  EXPECT_LT(Last("create"), First("initialize"));
  EXPECT_LT(Last("initialize"), First("start"));
  EXPECT_LT(Last("initialize"), First("state:GameLoading"));
  // GameLoading is the first state, emitted by the loading screen's start hook.
  EXPECT_EQ(std::count_if(gLog.begin(), gLog.end(),
                          [](const std::string& e) { return e.rfind("state:", 0) == 0; }),
            3);
  EXPECT_EQ(game->GetGameManager().GameState(), GameStates::GameLoading);
}

// Contract: the composition checks, before anything is injected, that the scene holds every
// component the game or another of the scene's components cannot work without; a missing one
// stops it with one line naming the scene file, the component and who needs it. A stage made
// later from a template therefore never meets a missing collaborator.
struct MissingCase {
  const char* left;      // the root (and its component) the scene goes without
  const char* named;     // the type the line names
  const char* neededBy;  // and who needs it
};

const MissingCase kMissing[] = {
    {"Installer", "GameInstaller", "the game"},    {"Stages", "StageManager", "the game"},
    {"Services", "ThirdPartyManager", "the game"}, {"Audio", "AudioHandler", "the game"},
    {"Main Camera", "MainCam", "the game"},        {"Aim", "Aim", "UserInputHandler"},
};

// A small scene of the game's components, each on a root of its own, without `left`.
std::filesystem::path WriteSceneWithout(const std::filesystem::path& dir, const std::string& left) {
  const std::vector<std::pair<std::string, std::string>> roots = {
      {"Installer", "GameInstaller"},    {"Main Camera", "MainCam"}, {"Audio", "AudioHandler"},
      {"Services", "ThirdPartyManager"}, {"Stages", "StageManager"}, {"Aim", "Aim"},
      {"Input", "UserInputHandler"}};
  std::string scene = "[";
  for (const auto& [name, type] : roots) {
    if (name == left) continue;
    if (scene.size() > 1) scene += ",\n";
    scene += R"({"name": ")" + name + R"(", "components": [{"type": ")" + type + R"("}]})";
  }
  const std::filesystem::path file = dir / "scene.json";
  std::ofstream(file) << scene << "]";
  return file;
}

TEST(Composition, ASceneWithoutARequiredComponentStopsWithOneLineNamingIt) {
  for (const MissingCase& c : kMissing) {
    SCOPED_TRACE(c.left);
    testsupport::TempDir dir;
    testsupport::GameConfig config = testsupport::RealAssetsConfig(dir / "data");
    config.sceneFile = WriteSceneWithout(dir.Path(), c.left);
    std::string error;
    auto game = testsupport::TestGame::Create(config, error);
    EXPECT_FALSE(game);
    EXPECT_EQ(error, config.sceneFile.string() + ": the scene has no " + c.named + ", which " +
                         c.neededBy + " needs");
  }
}

// The control: with all of them the same scene composes and reaches the lobby.
TEST(Composition, TheSameSceneWithEveryRequiredComponentComposes) {
  testsupport::TempDir dir;
  testsupport::GameConfig config = testsupport::RealAssetsConfig(dir / "data");
  config.sceneFile = WriteSceneWithout(dir.Path(), "");
  auto game = testsupport::ComposeGame(config);
  ASSERT_TRUE(game);
  game->GetScene().Frame(testsupport::kFrame);
  EXPECT_EQ(game->GetGameManager().GameState(), GameStates::GameLoading);
}

}  // namespace
}  // namespace game
