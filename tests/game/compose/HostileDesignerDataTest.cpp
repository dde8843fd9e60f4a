// Designer data the game cannot play is refused when it is read, with one line naming the file,
// the object and the field, instead of reaching play: a catalogue template of any kind without a
// component the game takes from its copies, and stage curves whose values lie outside what the
// game plays (counts and sizes that would have the stage generator build and lay out balloons
// without end). Each case damages one file of a copy of the real assets.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "../../support/RunProgram.h"
#include "../../support/TempDir.h"
#include "../support/GameFixture.h"
#include "game/compose/DesignerData.h"

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

// A copy of the real assets with `file` (under the folder) changed by `edit`; returns the changed
// file's path as the loaders name it.
std::string CopyWithEdit(const fs::path& copy, const std::string& file,
                         const std::function<void(Json&)>& edit) {
  fs::copy(POPFIELD_ASSET_DIR, copy, fs::copy_options::recursive);
  const fs::path path = copy / file;
  Json document = Json::parse(testsupport::ReadWholeFile(path));
  edit(document);
  std::ofstream(path, std::ios::trunc) << document.dump(2);
  return path.generic_string();
}

void RemoveComponent(Json& object, const std::string& type) {
  Json& components = object["components"];
  for (auto it = components.begin(); it != components.end(); ++it)
    if ((*it)["type"] == type) {
      components.erase(it);
      return;
    }
  FAIL() << "the real template has no " << type;
}

TEST(HostileDesignerData, ACatalogueTemplateWithoutAComponentTheGameTakesIsRefused) {
  struct Case {
    const char* kind;
    const char* file;       // under the assets' templates folder
    const char* component;  // removed from the root
    const char* entry;      // the catalogue entry that names the template
  };
  const Case cases[] = {
      // A carrier's NonTarget is what the stage generator puts among the stage's obstacles.
      {"tank", "carriers/tank.json", "NonTarget", "ResourceManager.tank"},
      {"trolly", "carriers/trolly.json", "NonTarget", "ResourceManager.trolly"},
      {"aeroplane", "carriers/airplane.json", "NonTarget", "ResourceManager.airPlane"},
      {"carrier", "carriers/tank.json", "Trolly", "ResourceManager.tank"},
      {"balloon", "balloons/basic.json", "Target", "ResourceManager.basicTarget"},
      {"bomb balloon", "balloons/bomb.json", "Target", "ResourceManager.bombTarget"},
      {"obstacle", "obstacles/block_wide.json", "NonTarget", "ResourceManager.nontargets"},
      {"designed stage", "stages/stage_2_1.json", "Stage", "ResourceManager.stagePairs[5]"},
      {"empty stage", "stages/empty.json", "Stage", "ResourceManager.emptyStage"},
      {"blast", "effects/bomb.json", "Bomb", "ResourceManager.bomb"},
      {"splash", "effects/splash.json", "TargetSplashMask", "ResourceManager.targetSplashMask"},
      {"burst", "effects/burst.json", "TargetExplosionParticle",
       "ResourceManager.targetExplosionParticle"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.kind) + " without " + c.component);
    testsupport::TempDir dir;
    std::string root;
    const std::string file =
        CopyWithEdit(dir / "assets", std::string("templates/") + c.file, [&](Json& t) {
          root = t["name"];
          RemoveComponent(t, c.component);
        });
    auto data = game::DesignerData::Load(dir / "assets");
    EXPECT_FALSE(data) << "accepted";
    if (data) continue;
    const std::string& line = data.Error().message;
    EXPECT_EQ(line.find('\n'), std::string::npos) << line;
    for (const std::string& name : {file, root, std::string(c.component), std::string(c.entry)})
      EXPECT_NE(line.find(name), std::string::npos) << "\"" << name << "\" not in: " << line;
  }
}

// What the scene's stage generator is given for one of its curves.
Json& StageManagerOf(Json& scene) {
  for (Json& root : scene)
    if (root["name"] == "Stages")
      for (Json& component : root["components"])
        if (component["type"] == "StageManager") return component;
  throw std::runtime_error("the real scene has no StageManager");
}

TEST(HostileDesignerData, StageCurvesOutsideWhatTheGamePlaysAreRefusedAndItsEdgesAccepted) {
  struct Case {
    const char* curve;
    const char* value;  // JSON
    bool accepted;
    const char* told = "";  // a piece of the line when refused
  };
  const Case cases[] = {
      {"_balloonCountCurve", "1e5", false, "100000"},
      {"_balloonCountCurve", "1e9", false, "at stage 0"},
      {"_bombCountCurve", "3e38", false, "between -100 and 40"},
      {"_darkCountCurve", "[[0, 0], [30, 41]]", false,
       "a balloon count must lie between -100 and 40"},
      {"_balloonCountCurve", "[[0, 3], [10, -1e6]]", false, "at stage 1"},
      // Finite keys whose slopes give no number between them.
      {"_balloonCountCurve", "[[0, 0, 3e38, 3e38], [10, 0, 3e38, 3e38]]", false, "no number"},
      // Between its keys a curve overshoots: what counts is what it gives at each stage.
      {"_balloonCountCurve", "[[0, 20, 0, 60], [2, 38]]", false, "44 at stage 1"},
      {"_maxSizeCurve", "1e30", false, "balloon size"},
      {"_maxSizeCurve", "[[0, 3], [100, 7]]", false, "between 1 and 6"},
      {"_minSizeCurve", "0.5", false, "between 1 and 6"},
      {"_minSizeCurve", "-1e30", false, "balloon size"},
      // A last key past every stage the scan reaches still holds from there on.
      {"_bombCountCurve", "[[0, 1], [1e7, 1e5]]", false, "100000 at stage 10000000"},
      {"_balloonCountCurve", "40", true},
      {"_darkCountCurve", "[[0, -100], [20, 0]]", true},
      {"_maxSizeCurve", "6", true},
      {"_minSizeCurve", "1", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.curve) + " = " + c.value);
    testsupport::TempDir dir;
    const std::string file = CopyWithEdit(dir / "assets", "scene.json", [&](Json& scene) {
      StageManagerOf(scene)[c.curve] = Json::parse(c.value);
    });
    testsupport::GameConfig config = testsupport::RealAssetsConfig(dir / "data");
    config.assetDir = dir / "assets";
    std::string line;
    const bool composed = testsupport::TestGame::Create(config, line) != nullptr;
    EXPECT_EQ(composed, c.accepted) << line;
    if (c.accepted) continue;
    EXPECT_EQ(line.find('\n'), std::string::npos) << line;
    for (const std::string& name :
         {file, std::string("Stages"), std::string("StageManager.") + c.curve, std::string(c.told)})
      EXPECT_NE(line.find(name), std::string::npos) << "\"" << name << "\" not in: " << line;
  }
}

}  // namespace
