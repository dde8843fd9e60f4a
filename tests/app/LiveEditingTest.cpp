// Live editing through the composed game, headless, on its own copy of the real assets: an edit
// of a designer file reaches the stage shown and every stage prepared after it, while the stored
// progress and the session go on; a damaged file keeps the last good data with the line a start
// would stop with, and a fix loads.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "app/DesignerWatch.h"
#include "engine/core/Object.h"
#include "engine/core/Scene.h"
#include "engine/physics/RigidBody.h"
#include "engine/render/MeshRenderer.h"
#include "game/compose/ComposedGame.h"
#include "game/hub/DataManager.h"
#include "game/stages/Stage.h"
#include "game/world/Target.h"
#include "support/AppFixture.h"

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

// A generated stage (the catalogue holds stages 0 to 3 and 7-0).
constexpr int kGeneratedStage = 5;

std::string ReadText(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteText(const fs::path& file, const std::string& text) {
  std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
}

void EditJson(const fs::path& file, const std::function<void(Json&)>& edit) {
  Json document = Json::parse(ReadText(file));
  edit(document);
  WriteText(file, document.dump(2));
}

Json& StageManagerOf(Json& scene) {
  for (Json& root : scene)
    for (Json& component : root["components"])
      if (component["type"] == "StageManager") return component;
  throw std::runtime_error("the real scene has no StageManager");
}

// Only basic balloons, `count` of them, at every stage number.
void SetCounts(const fs::path& assets, int count) {
  EditJson(assets / "scene.json", [count](Json& scene) {
    Json& stages = StageManagerOf(scene);
    stages["_balloonCountCurve"] = Json::array({Json::array({0, count + 0.5})});
    stages["_bombCountCurve"] = Json::parse("[[0, 0]]");
    stages["_darkCountCurve"] = Json::parse("[[0, 0]]");
  });
}

class LiveEditingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::copy(POPFIELD_ASSET_DIR, assets_, fs::copy_options::recursive);
    SetCounts(assets_, 4);
    config_ = apptest::RealAssetsConfig(data_.Path());
    config_.assetDir = assets_;
    game_ = apptest::ComposeGame(config_);
    ASSERT_TRUE(game_);
    Data().CurrentStage(kGeneratedStage);
    RunUntil([&] { return Manager().GameState() == game::GameStates::Lobby; });
    ASSERT_TRUE(Stage());
  }

  game::GameManager& Manager() { return game_->GetGameManager(); }
  game::DataManager& Data() { return game_->GetContainer().Resolve<game::DataManager>(); }
  game::Stage* Stage() { return Manager().ActiveStage(); }
  size_t Balloons() { return Stage() ? Stage()->Targets().size() : 0; }
  void RunUntil(const std::function<bool()>& done, int frames = 600) {
    for (int i = 0; i < frames && !done(); ++i) game_->GetScene().Frame(apptest::kFrame);
    ASSERT_TRUE(done());
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) game_->GetScene().Frame(apptest::kFrame);
  }
  // The line a fresh start on the folder as it is now stops with.
  std::string StartError() {
    std::string error;
    app::GameAppConfig config = config_;
    testsupport::TempDir data;
    config.dataDir = data.Path();
    EXPECT_FALSE(app::GameApp::Create(config, error)) << "the damaged copy started";
    return error;
  }

  testsupport::TempDir dir_;
  fs::path assets_ = dir_ / "assets";
  testsupport::TempDir data_;
  app::GameAppConfig config_;
  std::unique_ptr<app::GameApp> game_;
};

TEST_F(LiveEditingTest, AChangedCountCurveReachesTheStageShownAndTheNextOnes) {
  ASSERT_EQ(Balloons(), 4u);
  const game::Stage* before = Stage();
  SetCounts(assets_, 9);

  const auto reload = game_->ReloadDesignerData();
  ASSERT_TRUE(reload) << reload.Error().message;
  EXPECT_TRUE(reload->stagePrepared);
  EXPECT_EQ(reload->sceneComponents, 1u) << "only the stage manager's fields changed";
  Frames(2);
  EXPECT_NE(Stage(), before);
  EXPECT_EQ(Balloons(), 9u);
  // Progress and the session go on: same stage number, still in the lobby.
  EXPECT_EQ(Data().CurrentStage(), kGeneratedStage);
  EXPECT_EQ(Manager().GameState(), game::GameStates::Lobby);

  // A stage prepared later (the next stage number, as after a clear) uses the new curve too.
  Manager().CurrentStage(kGeneratedStage + 1);
  Manager().gameStateSubject.Emit(game::GameStates::InGameNext);
  Frames(2);
  EXPECT_EQ(Balloons(), 9u);
  EXPECT_EQ(Manager().GameState(), game::GameStates::InGame);
}

TEST_F(LiveEditingTest, ReloadDuringPlayKeepsPlayingOnTheStagePreparedAgain) {
  Manager().gameStateSubject.Emit(game::GameStates::InGame);
  ASSERT_EQ(Manager().SubGameState(), game::SubGameStates::InGame_Play);
  SetCounts(assets_, 6);
  ASSERT_TRUE(game_->ReloadDesignerData());
  Frames(2);
  EXPECT_EQ(Balloons(), 6u);
  EXPECT_EQ(Manager().GameState(), game::GameStates::InGame);
  EXPECT_EQ(Manager().SubGameState(), game::SubGameStates::InGame_Play);
  EXPECT_EQ(Manager().SubStageIdx(), 0);
  EXPECT_FLOAT_EQ(Stage()->Progress(), 0.0f);
}

// On the result screen and during a celebration the stage shown stays (what comes next prepares
// a stage of its own, from the new data), and the states are left alone.
TEST_F(LiveEditingTest, ResultAndCelebrationKeepTheirStageUntilTheNextPreparation) {
  const struct {
    const char* where;
    std::function<void(game::GameManager&)> go;
    game::GameStates state;
    game::SubGameStates sub;
  } moments[] = {
      {"the result screen",
       [](game::GameManager& m) {
         m.gameStateSubject.Emit(game::GameStates::InGame);
         m.subGameStateSubject.Emit(game::SubGameStates::InGame_Fail);
         m.gameStateSubject.Emit(game::GameStates::Result);
       },
       game::GameStates::Result, game::SubGameStates::InGame_Fail},
      {"a celebration",
       [](game::GameManager& m) {
         m.gameStateSubject.Emit(game::GameStates::InGame);
         m.subGameStateSubject.Emit(game::SubGameStates::InGame_Prepare);
       },
       game::GameStates::InGame, game::SubGameStates::InGame_Prepare},
  };
  int count = 4;
  for (const auto& moment : moments) {
    SCOPED_TRACE(moment.where);
    moment.go(Manager());
    const game::Stage* shown = Stage();
    SetCounts(assets_, ++count);
    const auto reload = game_->ReloadDesignerData();
    ASSERT_TRUE(reload) << reload.Error().message;
    EXPECT_FALSE(reload->stagePrepared);
    Frames(2);
    EXPECT_EQ(Stage(), shown);
    EXPECT_EQ(Manager().GameState(), moment.state);
    EXPECT_EQ(Manager().SubGameState(), moment.sub);
    Manager().gameStateSubject.Emit(game::GameStates::InGameNext);
    Frames(2);
    EXPECT_EQ(Balloons(), static_cast<size_t>(count));
  }
}

TEST_F(LiveEditingTest, AChangedBalloonTemplateReachesNewBalloons) {
  EditJson(assets_ / "templates/balloons/basic.json", [](Json& balloon) {
    for (Json& component : balloon["components"])
      if (component["type"] == "RigidBody") component["mass"] = 0.75;
  });
  ASSERT_TRUE(game_->ReloadDesignerData());
  Frames(2);
  ASSERT_EQ(Balloons(), 4u);
  for (game::Target* balloon : Stage()->Targets()) {
    auto* body = balloon->GetObject().GetComponent<engine::RigidBody>();
    ASSERT_TRUE(body);
    EXPECT_FLOAT_EQ(body->GetMass(), 0.75f);
  }
}

// A scene object keeps its own material (the landing mark's face, and the preview's ring face and
// arc dots name it too); an edit of that material's record reaches them, though the scene file did
// not change.
TEST_F(LiveEditingTest, AChangedMaterialReachesTheSceneObjectsNamingIt) {
  EditJson(assets_ / "materials.json", [](Json& list) {
    for (Json& material : list["materials"])
      if (material["id"] == "aim_mark_light") material["color"] = "#336699";
  });
  const auto reload = game_->ReloadDesignerData();
  ASSERT_TRUE(reload) << reload.Error().message;
  EXPECT_EQ(reload->sceneComponents, 3u);
  engine::Object* face = game_->GetScene().Find("Input/Landing Preview/Mark/Face");
  ASSERT_TRUE(face);
  auto* renderer = face->GetComponent<engine::MeshRenderer>();
  ASSERT_TRUE(renderer && renderer->material);
  EXPECT_NEAR(renderer->material->color.r, 0x33 / 255.0f, 1e-4f);
  EXPECT_NEAR(renderer->material->color.b, 0x99 / 255.0f, 1e-4f);
}

struct Damage {
  const char* kind;
  const char* file;
  std::function<std::string(std::string)> edit;
};

// A few kinds of damage, one per kind of designer file; the start's own table has them all.
const Damage kDamages[] = {
    {"a curve key that is not a number", "scene.json",
     [](std::string text) {
       Json scene = Json::parse(text);
       StageManagerOf(scene)["_balloonCountCurve"] = Json::parse(R"([[0, 1], [20, "two"]])");
       return scene.dump(2);
     }},
    {"settings missing a field", "settings.json",
     [](std::string text) {
       Json settings = Json::parse(text);
       settings["MainCam"].erase("shakeForce");
       return settings.dump(2);
     }},
    {"a truncated stage template", "templates/stages/stage_1_0.json",
     [](std::string text) { return text.substr(0, text.size() / 2); }},
    {"a material colour as bytes", "materials.json",
     [](std::string text) {
       Json materials = Json::parse(text);
       materials["materials"][0]["color"] = Json::parse("[255, 0, 0]");
       return materials.dump(2);
     }},
    {"an empty file", "sprites.json", [](std::string) { return std::string(); }},
};

TEST_F(LiveEditingTest, ADamagedFileKeepsTheLastGoodDataWithTheStartsLineAndAFixLoads) {
  for (const Damage& damage : kDamages) {
    SCOPED_TRACE(damage.kind);
    const fs::path file = assets_ / damage.file;
    // The damage comes with a change of the curve: neither may reach the game.
    SetCounts(assets_, 7);
    const std::string good = ReadText(file);
    WriteText(file, damage.edit(ReadText(file)));
    const game::Stage* shown = Stage();

    const auto reload = game_->ReloadDesignerData();
    ASSERT_FALSE(reload);
    EXPECT_EQ(reload.Error().message, StartError());
    EXPECT_NE(reload.Error().message.find(file.generic_string()), std::string::npos)
        << reload.Error().message;
    Frames(2);
    EXPECT_EQ(Stage(), shown) << "the stage shown was kept";
    Manager().gameStateSubject.Emit(game::GameStates::Lobby);
    Frames(2);
    EXPECT_EQ(Balloons(), 4u) << "a stage prepared after the damage uses the last good data";

    WriteText(file, good);
    ASSERT_TRUE(game_->ReloadDesignerData());
    Frames(2);
    EXPECT_EQ(Balloons(), 7u) << "the fix loads, with the curve changed alongside";
    SetCounts(assets_, 4);
    ASSERT_TRUE(game_->ReloadDesignerData());
    Frames(2);
  }
}

// The game was composed on the scene's layout; a new layout is refused until a restart, and the
// rest of the data waits with it.
TEST_F(LiveEditingTest, ANewSceneLayoutIsRefusedUntilARestart) {
  const struct {
    const char* kind;
    std::function<void(Json&)> edit;
  } layouts[] = {
      {"a root added",
       [](Json& scene) {
         scene.push_back({{"name", "Extra"}});
       }},
      {"a component removed",
       [](Json& scene) {
         for (Json& root : scene)
           if (root["name"] == "Main Camera") root["components"].erase(0);
       }},
      {"an object renamed",
       [](Json& scene) {
         for (Json& root : scene)
           if (root["name"] == "Haptics") root["name"] = "Vibration";
       }},
      {"a layer changed",
       [](Json& scene) {
         for (Json& root : scene)
           if (root["name"] == "Aim") root["layer"] = 3;
       }},
  };
  const std::string good = ReadText(assets_ / "scene.json");
  for (const auto& layout : layouts) {
    SCOPED_TRACE(layout.kind);
    SetCounts(assets_, 8);
    EditJson(assets_ / "scene.json", layout.edit);
    const auto reload = game_->ReloadDesignerData();
    ASSERT_FALSE(reload);
    EXPECT_NE(reload.Error().message.find("restart"), std::string::npos) << reload.Error().message;
    Manager().gameStateSubject.Emit(game::GameStates::Lobby);
    Frames(2);
    EXPECT_EQ(Balloons(), 4u);
    WriteText(assets_ / "scene.json", good);
  }
}

// The watch itself: an editor's save (a temporary file renamed over the scene) is picked up once
// the folder settles, and reported to the listeners.
TEST_F(LiveEditingTest, TheWatchReloadsAfterAnEditorsSave) {
  std::string error;
  engine::FolderWatch::Settings settings;
  settings.settle = std::chrono::milliseconds(50);
  auto watch = app::DesignerWatch::Create(*game_, error, settings);
  ASSERT_TRUE(watch) << error;
  std::vector<app::DesignerReloadOutcome> heard;
  watch->AddListener([&](const app::DesignerReloadOutcome& outcome) { heard.push_back(outcome); });

  const fs::path scene = assets_ / "scene.json";
  Json document = Json::parse(ReadText(scene));
  Json& stages = StageManagerOf(document);
  stages["_balloonCountCurve"] = Json::parse("[[0, 5.5]]");
  WriteText(assets_ / ".scene.json.swp", document.dump(2));
  fs::rename(assets_ / ".scene.json.swp", scene);

  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (heard.empty() && std::chrono::steady_clock::now() < deadline) {
    watch->Poll();
    game_->GetScene().Frame(apptest::kFrame);
  }
  ASSERT_EQ(heard.size(), 1u);
  EXPECT_EQ(heard[0].error, "");
  EXPECT_EQ(heard[0].targets, 5);
  EXPECT_EQ(Balloons(), 5u);
  for (int i = 0; i < 30; ++i) watch->Poll();
  EXPECT_EQ(heard.size(), 1u) << "one save, one reload";
}

}  // namespace
