// Damaged designer files, each in its own copy of the assets, given to the real program: every
// one stops it at start with exit code 2 and one line naming the file, the object and the field,
// before any frame runs (nothing on standard output, no crash, no half-built scene in play).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "support/RunProgram.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;
using testsupport::Lines;

// Runs the real program on asset copies that differ from the shipped ones by one text edit, and
// checks how it starts. A table pairs an edit of one file with the words the error line must hold;
// RunWithDamage applies the edit in a temporary copy, runs the program there and returns its
// result with the damaged path. The table test launches its runs together and then checks them in
// table order, while two further tests send harmless edits down the same path and expect a normal
// run. The lookup helpers throw when an asset lacks what they seek, so a case built on them fails
// rather than leaving the file unchanged.
const fs::path kAssets = POPFIELD_ASSET_DIR;

using TextEdit = std::function<std::string(std::string)>;

// One case: `kind` labels it in a failure's trace, and an empty `names` suits cases that are
// expected to start.
struct Damage {
  const char* kind;
  const char* file;  // under the assets folder
  // Gets the whole text of the file and returns the whole replacement, so it can also produce text
  // that is no longer JSON.
  TextEdit edit;
  // Pieces of the one line: the object path and the field (or, for damage the parser finds
  // before any object exists, where in the text).
  std::vector<std::string> names;
};

// Turns a change to the parsed tree into a TextEdit. The lambda keeps its own copy of `edit`,
// because the static table uses it long after this call has returned. Keys that the edit leaves
// alone keep their order, since Json is the ordered variant.
TextEdit EditJson(std::function<void(Json&)> edit) {
  return [edit](std::string text) {
    // Throws if the asset itself is not valid JSON, so damage to the syntax has to be done on the
    // raw text instead.
    Json document = Json::parse(text);
    edit(document);
    return document.dump(2);
  };
}

// The first component of `object` of the given type.
Json& ComponentOf(Json& object, const std::string& type) {
  // The result is a reference into `object`, so assigning through it changes the document being
  // edited. An object without "components" gets a null there, which iterates as empty and leads to
  // the throw below.
  for (Json& component : object["components"])
    if (component["type"] == type) return component;
  throw std::runtime_error("the real asset has no " + type + " component");
}

// Expects the scene's top level to be an array of roots; the first match wins and is returned by
// reference, ready to be passed to ComponentOf.
Json& RootNamed(Json& scene, const std::string& name) {
  for (Json& root : scene)
    if (root["name"] == name) return root;
  throw std::runtime_error("the real scene has no root " + name);
}

void RemoveComponent(Json& object, const std::string& type) {
  Json& components = object["components"];
  for (auto it = components.begin(); it != components.end(); ++it)
    if ((*it)["type"] == type) {
      // Erasing invalidates the iterator, so the function returns at once; a second component of
      // the same type would stay.
      components.erase(it);
      return;
    }
  throw std::runtime_error("the real asset has no " + type + " component");
}

// The table is built once, on the first call, and lives until the program ends. The parallel runs
// rely on that, as they hold references to its elements.
const std::vector<Damage>& Damages() {
  static const std::vector<Damage> damages = {
      {"nested past the depth limit, then another key",
       "settings.json",
       [](std::string text) {
         // The brackets balance and the comma leads on to the file's own first key, so the text
         // stays well formed and depth is the one thing wrong: 100000 levels against the 512 in
         // the expected message.
         const std::string deep = std::string(100000, '[') + std::string(100000, ']');
         return text.insert(text.find('{') + 1, "\"deep\": " + deep + ",");
       },
       {"line 1", "nested deeper than 512 levels"}},
      {"missing field",
       "settings.json",
       EditJson([](Json& s) { s["MainCam"].erase("shakeForce"); }),
       {"MainCam.shakeForce", "missing"}},
      {"missing field of an asset",
       "sprites.json",
       EditJson([](Json& s) { s["sprites"][2].erase("file"); }),
       {"sprites[2]", "file", "missing"}},
      {"wrong type",
       "templates/balloons/basic.json",
       EditJson([](Json& t) { ComponentOf(t, "RigidBody")["mass"] = "heavy"; }),
       {"basic_balloon", "RigidBody.mass", "heavy"}},
      {"unknown component",
       "templates/darts/dart_1.json",
       EditJson([](Json& t) {
         // The double braces make an object with one key; single braces would append an array of
         // two strings.
         t["components"].push_back({{"type", "Spinner"}});
       }),
       {"type", "Spinner"}},
      {"dangling reference",
       "templates/balloons/basic.json",
       EditJson([](Json& t) { ComponentOf(t, "Target")["_display"] = "Nowhere"; }),
       {"basic_balloon", "Target._display", "Nowhere"}},
      {"dangling reference in the scene",
       "scene.json",
       EditJson([](Json& s) {
         ComponentOf(RootNamed(s, "Stages"), "StageManager")["_roller"] = "Roller/Gone#Roller";
       }),
       {"Stages", "StageManager._roller", "Gone"}},
      {"empty list the game needs",
       "settings.json",
       EditJson([](Json& s) { s["ResourceManager"]["dartPrefabList"] = Json::array(); }),
       {"ResourceManager.dartPrefabList", "empty"}},
      {"no colour pairs",
       "settings.json",
       EditJson([](Json& s) { s["GameSettings"]["colorPairs"] = Json::array(); }),
       {"GameSettings.colorPairs"}},
      {"a count curve key that is not a number",
       "scene.json",
       EditJson([](Json& s) {
         // The first key is sound and the second holds a string, hence index [1] in the expected
         // path.
         ComponentOf(RootNamed(s, "Stages"), "StageManager")["_bombCountCurve"] =
             Json::parse(R"([[0, 1], [20, "two"]])");
       }),
       {"Stages", "StageManager._bombCountCurve[1]", "two"}},
      {"a count curve whose slopes overflow to no number between its keys",
       "scene.json",
       EditJson([](Json& s) {
         // 3e38 still fits a float, whose maximum is about 3.4e38, so the keys themselves read as
         // finite numbers. The damage shows between them, which is why the message names stage 2
         // and not a key.
         ComponentOf(RootNamed(s, "Stages"), "StageManager")["_darkCountCurve"] =
             Json::parse("[[0, 0, 3e38, 3e38], [10, 0, 3e38, 3e38]]");
       }),
       {"Stages", "StageManager._darkCountCurve", "no number at stage 2"}},
      {"a sound's volume below 0",
       "settings.json",
       EditJson([](Json& s) { s["AudioHandler"]["volumes"]["pop_1"] = -0.5; }),
       {"AudioHandler.volumes.pop_1", "must not be negative"}},
      {"an aim that rises for a negative time",
       "settings.json",
       EditJson([](Json& s) { s["GameSettings"]["aimRiseSeconds"] = -0.2; }),
       {"GameSettings.aimRiseSeconds", "between 0 and 10"}},
      {"a volume for a sound there is not",
       "settings.json",
       EditJson([](Json& s) { s["AudioHandler"]["volumes"]["pop"] = 0.5; }),
       {"AudioHandler.volumes.pop"}},
      {"a spread reach inside the spawn cube",
       "scene.json",
       EditJson([](Json& s) {
         // Of the three numbers, 0.5 alone is below the 1.5 that the expected message gives as the
         // lower bound.
         ComponentOf(RootNamed(s, "Stages"), "StageManager")["_spreadReach"] =
             Json::parse("[2.6, 0.5, 4]");
       }),
       {"Stages", "StageManager._spreadReach", "between 1.5"}},
      {"bad colour",
       "settings.json",
       EditJson([](Json& s) { s["GameSettings"]["colorPairs"][1]["opColor"] = "#12345Z"; }),
       {"GameSettings.colorPairs[1].opColor"}},
      {"colour as bytes",
       "materials.json",
       EditJson([](Json& m) { m["materials"][2]["color"] = Json::parse("[255, 0, 0]"); }),
       {"materials[2].color"}},
      {"unknown template id in settings",
       "settings.json",
       EditJson([](Json& s) { s["ResourceManager"]["basicTarget"] = "balloons/no_such"; }),
       {"ResourceManager.basicTarget", "balloons/no_such"}},
      {"template left out of settings (null)",
       "settings.json",
       EditJson([](Json& s) { s["ResourceManager"]["bombTarget"] = nullptr; }),
       {"ResourceManager.bombTarget", "template"}},
      {"catalogue template lacking its component",
       "settings.json",
       EditJson([](Json& s) { s["ResourceManager"]["darkTarget"] = "obstacles/block_low"; }),
       {"ResourceManager.darkTarget", "obstacles/block_low", "Target"}},
      {"null inside a catalogue list",
       "settings.json",
       EditJson([](Json& s) { s["ResourceManager"]["nontargets"].push_back(nullptr); }),
       {"ResourceManager.nontargets", "5"}},
      {"stage template without a stage",
       "settings.json",
       EditJson([](Json& s) {
         // This id belongs to an existing template, so the refusal must come from its lack of a
         // Stage and not from a failed lookup.
         s["ResourceManager"]["stagePairs"][3]["stagePrefab"] = "balloons/basic";
       }),
       {"ResourceManager.stagePairs[3].stagePrefab", "Stage"}},
      {"truncated file",
       "templates/stages/stage_1_0.json",
       [](std::string text) { return text.substr(0, text.size() / 2); },
       {"line"}},
      {"empty file", "sprites.json", [](std::string) { return std::string(); }, {"empty"}},
      {"non-object root",
       "templates/effects/burst.json",
       [](std::string text) { return "[" + text + "]"; },
       {"object"}},
      {"scene not a list of roots",
       "scene.json",
       [](std::string) { return std::string(R"({"name": "Installer"})"); },
       {"array"}},
      {"duplicate key",
       "templates/obstacles/block_wide.json",
       [](const std::string& text) {
         // A Json object holds one value per key, so the repeat is spliced into the text:
         // `{"name": ...` becomes `{"name": "first", "name": ...`.
         const size_t brace = text.find('{');
         return text.substr(0, brace + 1) + "\"name\": \"first\", " + text.substr(brace + 1);
       },
       {"\"name\"", "twice"}},
      {"bad sprite size",
       "sprites.json",
       EditJson([](Json& s) { s["sprites"][1]["height"] = -256; }),
       {"sprites[1]", "height"}},
      {"sprite sheet part outside the sheet",
       "sprites.json",
       EditJson([](Json& s) {
         // Becomes an array of four numbers, of which 1.5 lies beyond the sheet's 0 to 1 range.
         s["sprites"][2]["uvRect"] = {0.5, 0.5, 1.5, 1.0};
       }),
       {"sprites[2]", "uvRect"}},
      {"sprite size not a whole number",
       "sprites.json",
       EditJson([](Json& s) { s["sprites"][0]["width"] = 25.5; }),
       {"sprites[0]", "width"}},
      {"layer out of range",
       "templates/balloons/dark.json",
       EditJson([](Json& t) { t["layer"] = 40; }),
       {"layer"}},
      {"misspelt field",
       "templates/carriers/tank.json",
       EditJson([](Json& t) { t["postion"] = Json::parse("[0, 0, 0]"); }),
       {"postion"}},
      {"stage sub-key out of range",
       "settings.json",
       EditJson([](Json& s) { s["ResourceManager"]["stagePairs"][0]["subKey"] = 2; }),
       {"ResourceManager.stagePairs[0].subKey"}},
      {"sound settings given by position, not by name",
       "settings.json",
       EditJson([](Json& s) {
         // The values survive in order and their names are lost. The array is finished before it
         // replaces the object, because the loop is still reading from that object.
         Json ids = Json::array();
         for (const auto& [field, id] : s["AudioHandler"].items()) ids.push_back(id);
         s["AudioHandler"] = ids;
       }),
       {"AudioHandler", "expected an object"}},
      {"a sound of play left out",
       "settings.json",
       EditJson([](Json& s) { s["AudioHandler"].erase("pop_1"); }),
       {"AudioHandler.pop_1", "missing"}},
      {"missing settings record",
       "settings.json",
       EditJson([](Json& s) { s.erase("MainCam"); }),
       {"MainCam"}},
      {"scene without a component the game needs",
       "scene.json",
       EditJson([](Json& s) { RemoveComponent(RootNamed(s, "Main Camera"), "MainCam"); }),
       {"MainCam", "needs"}},
      {"scene without the aim its input handler needs",
       "scene.json",
       EditJson([](Json& s) { RemoveComponent(RootNamed(s, "Aim"), "Aim"); }),
       {"Aim", "UserInputHandler"}},
  };
  return damages;
}

// The path is kept as text for matching against the error line; the TempDir it pointed into is
// destroyed when RunWithDamage returns.
struct Outcome {
  testsupport::ProgramResult result;
  std::string damagedFile;  // as the program names it
};

// Called from many threads at once: it reads the shared assets and the case, and writes only
// inside its own TempDir.
Outcome RunWithDamage(const Damage& damage) {
  testsupport::TempDir dir;
  const fs::path assets = dir / "assets";
  fs::copy(kAssets, assets, fs::copy_options::recursive);
  const fs::path file = assets / damage.file;
  // The text must be read before the stream below opens, since opening with trunc empties the
  // file.
  const std::string damaged = damage.edit(testsupport::ReadWholeFile(file));
  // The temporary stream is closed at the end of this statement, so the edit is on disk before the
  // program starts.
  std::ofstream(file, std::ios::binary | std::ios::trunc) << damaged;
  Outcome outcome;
  outcome.damagedFile = file.generic_string();
  // The trace goes to standard output, which is how the tests tell whether frames ran. The data
  // folder lies in the same TempDir, so parallel runs share no saved state.
  outcome.result = testsupport::RunPopfield(
      {"--headless", "--frames", "30", "--trace", "-", "--data-dir", (dir / "data").string()},
      {"POPFIELD_ASSET_DIR=" + testsupport::ShellQuote(assets.string())});
  return outcome;
}

TEST(DamagedData, EveryDamageStopsTheStartWithOneLineNamingFileObjectAndField) {
  // Keeps a table that was emptied by mistake from passing with nothing checked; it is a floor, so
  // adding cases needs no change here.
  ASSERT_GE(Damages().size(), 12u);
  // The runs are separate processes on separate copies: they go in parallel.
  std::vector<std::future<Outcome>> runs;
  // Without launch::async the library may defer a run until get(), which would put them one after
  // another.
  for (const Damage& damage : Damages())
    runs.push_back(std::async(std::launch::async, [&damage] { return RunWithDamage(damage); }));
  // Runs were pushed in table order, so index i is the same case in both lists.
  for (size_t i = 0; i < runs.size(); ++i) {
    const Damage& damage = Damages()[i];
    SCOPED_TRACE(damage.kind);
    // Waits for the run and rethrows what its thread threw, such as a helper's missing component;
    // that ends the test at this case.
    const Outcome outcome = runs[i].get();
    const testsupport::ProgramResult& result = outcome.result;
    EXPECT_EQ(result.exitCode, 2) << result.err;
    const std::vector<std::string> lines = Lines(result.err);
    EXPECT_EQ(lines.size(), 1u) << result.err;
    // front() on an empty vector is undefined, so a silent run goes no further than the failures
    // already recorded.
    if (lines.empty()) continue;
    const std::string& line = lines.front();
    EXPECT_NE(line.find(outcome.damagedFile), std::string::npos) << line;
    for (const std::string& name : damage.names)
      EXPECT_NE(line.find(name), std::string::npos) << "\"" << name << "\" not in: " << line;
    EXPECT_TRUE(result.out.empty()) << "frames ran: " << result.out.substr(0, 200);
  }
}

// The same copy, undamaged, starts: the cases above fail for their damage, not for the copy.
TEST(DamagedData, AnUndamagedCopyOfTheAssetsStarts) {
  // The identity edit still reads and rewrites the file, so this run takes the same steps as a
  // damaged one.
  const Damage none{"none", "settings.json", [](std::string text) { return text; }, {}};
  const Outcome outcome = RunWithDamage(none);
  EXPECT_EQ(outcome.result.exitCode, 0) << outcome.result.err;
  // Also shows that a good start does print, which gives the empty output demanded of the damaged
  // runs its meaning.
  EXPECT_FALSE(outcome.result.out.empty());
}

// Counts are truncated toward zero, so a count curve below zero is design, not damage: it holds a
// kind of balloon back for the first stages, or dips between its keys.
TEST(DamagedData, CountCurvesBelowZeroStart) {
  const Damage curves[] = {
      {"dark balloons held back until stage 20",
       "scene.json",
       EditJson([](Json& s) {
         // With truncation, -3 at stage 0 gives no balloons and 2.5 at stage 60 gives 2.
         ComponentOf(RootNamed(s, "Stages"), "StageManager")["_darkCountCurve"] =
             Json::parse("[[0, -3], [20, 0], [60, 2.5]]");
       }),
       {}},
      {"a count curve that overshoots below 0 between its keys",
       "scene.json",
       EditJson([](Json& s) {
         // Both keys have the value 0, so looking at key values alone would not reveal the dip; it
         // comes from the -3 in the first key.
         ComponentOf(RootNamed(s, "Stages"), "StageManager")["_bombCountCurve"] =
             Json::parse("[[0, 0, 0, -3], [10, 0]]");
       }),
       {}},
  };
  for (const Damage& curve : curves) {
    SCOPED_TRACE(curve.kind);
    const Outcome outcome = RunWithDamage(curve);
    EXPECT_EQ(outcome.result.exitCode, 0) << outcome.result.err;
    EXPECT_FALSE(outcome.result.out.empty()) << "frames ran";
  }
}

}  // namespace
