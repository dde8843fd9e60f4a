// Designer data the game cannot play is refused when it is read, with one line naming the file,
// the object and the field, instead of reaching play: a catalogue template of any kind without a
// component the game takes from its copies. Each case damages one file of a copy of the real
// assets.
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
#include "game/hub/DesignerData.h"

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

}  // namespace
