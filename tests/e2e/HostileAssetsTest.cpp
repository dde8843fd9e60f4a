// Designer data that reads well but cannot be played, given to the real program in a copy of the
// assets: it stops at start with exit code 2 and one line naming the file, the object and the
// field, before the bot plays a stage, instead of crashing or hanging on the stage that first
// uses it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "support/RunProgram.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

// The bot on 16 stages: enough generated stages (4 on) for a tank to come with one.
TEST(HostileAssets, ACarrierWithoutItsNonTargetStopsTheStartWithOneLine) {
  testsupport::TempDir dir;
  const fs::path assets = dir / "assets";
  fs::copy(POPFIELD_ASSET_DIR, assets, fs::copy_options::recursive);
  const fs::path tank = assets / "templates" / "carriers" / "tank.json";
  Json carrier = Json::parse(testsupport::ReadWholeFile(tank));
  Json& components = carrier["components"];
  for (auto it = components.begin(); it != components.end(); ++it)
    if ((*it)["type"] == "NonTarget") {
      components.erase(it);
      break;
    }
  std::ofstream(tank, std::ios::trunc) << carrier.dump(2);

  const testsupport::ProgramResult result = testsupport::RunPopfield(
      {"--headless", "--autoplay", "--stages", "16", "--data-dir", (dir / "data").string()},
      {"POPFIELD_ASSET_DIR=" + testsupport::ShellQuote(assets.string())});
  EXPECT_EQ(result.exitCode, 2) << result.err;
  const std::vector<std::string> lines = testsupport::Lines(result.err);
  ASSERT_EQ(lines.size(), 1u) << result.err;
  for (const std::string& name :
       {std::string("popfield: "), tank.generic_string(), std::string("tank"),
        std::string("NonTarget"), std::string("ResourceManager.tank")})
    EXPECT_NE(lines[0].find(name), std::string::npos) << "\"" << name << "\" not in: " << lines[0];
  EXPECT_TRUE(result.out.empty()) << "stages were played: " << result.out.substr(0, 200);
}

}  // namespace
