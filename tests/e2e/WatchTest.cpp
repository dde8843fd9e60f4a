// `popfield --watch` on its own copy of the assets, headless: an edited stage reaches the stage
// shown while the run goes on, a damaged file leaves the run going on its last good data with the
// very line a start on that file stops with, and the fix loads.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "support/PngImage.h"
#include "support/RunProgram.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;
using testsupport::Lines;
using testsupport::ReadWholeFile;

const fs::path kAssets = POPFIELD_ASSET_DIR;

// As an editor saves: a temporary file beside it, renamed over it.
void Save(const fs::path& file, const std::string& text) {
  const fs::path temporary = file.parent_path() / ("." + file.filename().string() + ".tmp");
  std::ofstream(temporary, std::ios::binary | std::ios::trunc) << text;
  fs::rename(temporary, file);
}

std::vector<Json> TraceLines(const fs::path& trace) {
  std::vector<Json> lines;
  for (const std::string& line : Lines(ReadWholeFile(trace))) {
    try {
      lines.push_back(Json::parse(line));
    } catch (const Json::exception&) {
      // The last line may be half written.
    }
  }
  return lines;
}

// Waits for a trace line at or after `from` that `match` accepts and returns it, with `from`
// moved past it; null after the time-out.
Json WaitForLine(const fs::path& trace, const std::function<bool(const Json&)>& match,
                 size_t& from) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < deadline) {
    const std::vector<Json> lines = TraceLines(trace);
    for (size_t i = from; i < lines.size(); ++i)
      if (match(lines[i])) {
        from = i + 1;
        return lines[i];
      }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return nullptr;
}

bool IsReload(const Json& line, bool ok) {
  return line.value("event", "") == "reload" && line.value("ok", !ok) == ok;
}

TEST(Watch, PicksUpAnEditedStageSurvivesADamagedFileAndLoadsItsFix) {
  testsupport::TempDir dir;
  const fs::path assets = dir / "assets";
  fs::copy(kAssets, assets, fs::copy_options::recursive);
  const fs::path trace = dir / "trace.jsonl";
  const std::string assetEnv = "POPFIELD_ASSET_DIR=" + testsupport::ShellQuote(assets.string());
  auto run = std::async(std::launch::async, [&] {
    return testsupport::RunPopfield({"--headless", "--watch", "--seconds", "14", "--trace",
                                     trace.string(), "--data-dir", (dir / "data").string()},
                                    {assetEnv});
  });
  size_t at = 0;
  ASSERT_FALSE(WaitForLine(
                   trace, [](const Json& l) { return l.value("game", "") == "Lobby"; }, at)
                   .is_null());

  // Stage 0-0, shown behind the lobby, loses one of its three balloons.
  const fs::path stage = assets / "templates/stages/stage_0_0.json";
  Json edited = Json::parse(ReadWholeFile(stage));
  edited["children"][0]["children"].erase(0);
  Save(stage, edited.dump(2));
  const Json picked = WaitForLine(
      trace, [](const Json& l) { return IsReload(l, true); }, at);
  ASSERT_FALSE(picked.is_null());
  EXPECT_EQ(picked.value("targets", -1), 2) << picked.dump();

  // A damaged settings file: the run goes on, with the line a start on it gives.
  const fs::path settings = assets / "settings.json";
  const std::string good = ReadWholeFile(settings);
  Json damaged = Json::parse(good);
  damaged["MainCam"].erase("shakeForce");
  Save(settings, damaged.dump(2));
  const Json refused = WaitForLine(
      trace, [](const Json& l) { return IsReload(l, false); }, at);
  ASSERT_FALSE(refused.is_null());
  const testsupport::ProgramResult start = testsupport::RunPopfield(
      {"--headless", "--frames", "1", "--data-dir", (dir / "start").string()}, {assetEnv});
  EXPECT_EQ(start.exitCode, 2);

  Save(settings, good);
  const Json fixed = WaitForLine(
      trace, [](const Json& l) { return IsReload(l, true); }, at);
  EXPECT_FALSE(fixed.is_null()) << "the fix was not picked up";

  const testsupport::ProgramResult result = run.get();
  EXPECT_EQ(result.exitCode, 0) << result.err;
  // The reporting package writes its own debug lines; the program's are those it names itself.
  std::vector<std::string> own;
  for (const std::string& line : Lines(result.err))
    if (line.rfind("popfield: ", 0) == 0) own.push_back(line);
  EXPECT_EQ(own, Lines(start.err)) << "the same one line as the start's";
  EXPECT_NE(result.err.find("MainCam.shakeForce"), std::string::npos) << result.err;
  EXPECT_EQ(refused.value("error", ""), Lines(start.err).at(0).substr(strlen("popfield: ")));
  EXPECT_GT(fixed.value("t", 0.0), refused.value("t", 0.0));
}

// A settings file saved nested 100,000 deep is a damaged file like any other, not the end of the
// run; and the whole asset folder deleted and copied back is watched again: an edit after it
// still reaches the stage shown.
TEST(Watch, SurvivesADeeplyNestedFileAndWatchesTheFolderMadeAgain) {
  testsupport::TempDir dir;
  const fs::path assets = dir / "assets";
  fs::copy(kAssets, assets, fs::copy_options::recursive);
  const fs::path trace = dir / "trace.jsonl";
  auto run = std::async(std::launch::async, [&] {
    return testsupport::RunPopfield(
        {"--headless", "--watch", "--seconds", "12", "--trace", trace.string(), "--data-dir",
         (dir / "data").string()},
        {"POPFIELD_ASSET_DIR=" + testsupport::ShellQuote(assets.string())});
  });
  size_t at = 0;
  ASSERT_FALSE(WaitForLine(
                   trace, [](const Json& l) { return l.value("game", "") == "Lobby"; }, at)
                   .is_null());

  const std::string good = ReadWholeFile(assets / "settings.json");
  Save(assets / "settings.json",
       "{\"deep\": " + std::string(100000, '[') + std::string(100000, ']') + ", \"more\": 1}");
  const Json deep = WaitForLine(
      trace, [](const Json& l) { return IsReload(l, false); }, at);
  ASSERT_FALSE(deep.is_null()) << "no reload seen (did the run end?)";
  EXPECT_NE(deep.value("error", "").find("nested deeper than 512 levels"), std::string::npos)
      << deep.dump();

  // Taken away whole (the reload then fails for the missing files), and copied back.
  fs::remove_all(assets);
  ASSERT_FALSE(WaitForLine(
                   trace, [](const Json& l) { return IsReload(l, false); }, at)
                   .is_null());
  fs::copy(kAssets, assets, fs::copy_options::recursive);
  ASSERT_FALSE(WaitForLine(
                   trace, [](const Json& l) { return IsReload(l, true); }, at)
                   .is_null())
      << "the copy put back was not read";

  const fs::path stage = assets / "templates/stages/stage_0_0.json";
  Json edited = Json::parse(ReadWholeFile(stage));
  edited["children"][0]["children"].erase(0);
  Save(stage, edited.dump(2));
  const Json picked = WaitForLine(
      trace, [](const Json& l) { return IsReload(l, true); }, at);
  ASSERT_FALSE(picked.is_null()) << "an edit in the folder made again was not picked up";
  EXPECT_EQ(picked.value("targets", -1), 2) << picked.dump();

  const testsupport::ProgramResult result = run.get();
  EXPECT_EQ(result.exitCode, 0) << result.err;
}

// In a window the line goes to the developer overlay, which opens for it (no --dev here), and
// standard error stays free of it.
TEST(Watch, InAWindowADamagedFilesLineShowsInTheDeveloperOverlay) {
  testsupport::TempDir dir;
  const fs::path assets = dir / "assets";
  fs::copy(kAssets, assets, fs::copy_options::recursive);
  const fs::path trace = dir / "trace.jsonl";
  const fs::path shot = dir / "frame.png";
  auto run = std::async(std::launch::async, [&] {
    return testsupport::RunPopfield(
        {"--watch", "--seed", "1", "--seconds", "7", "--screenshot", shot.string(), "--trace",
         trace.string(), "--data-dir", (dir / "data").string()},
        {"POPFIELD_ASSET_DIR=" + testsupport::ShellQuote(assets.string()),
         "SDL_VIDEODRIVER=offscreen", "ALSOFT_DRIVERS=null", "ASAN_OPTIONS=detect_leaks=0"});
  });
  size_t at = 0;
  ASSERT_FALSE(WaitForLine(
                   trace, [](const Json& l) { return l.value("game", "") == "Lobby"; }, at)
                   .is_null());
  Json damaged = Json::parse(ReadWholeFile(assets / "settings.json"));
  damaged["MainCam"].erase("shakeForce");
  Save(assets / "settings.json", damaged.dump(2));
  EXPECT_FALSE(WaitForLine(
                   trace, [](const Json& l) { return IsReload(l, false); }, at)
                   .is_null());

  const testsupport::ProgramResult result = run.get();
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(result.err.find("popfield: "), std::string::npos) << result.err;
  const testsupport::PngImage frame = testsupport::PngImage::Load(shot);
  ASSERT_EQ(frame.Width(), 540);
  // The panel at the top left, longer by the problem's lines (without them it ends above
  // y 250), with the problem's heading in its own colour (1.0, 0.55, 0.45) below the time scale.
  const glm::ivec3 panel = {20, 23, 28};
  EXPECT_GT(frame.ShareNear({12, 40, 240, 120}, panel, 3), 0.3);
  EXPECT_GT(frame.ShareNear({12, 262, 270, 292}, panel, 3), 0.3);
  EXPECT_GT(frame.ShareNear({12, 196, 270, 214}, {255, 140, 115}, 12), 0.02);
}

}  // namespace
