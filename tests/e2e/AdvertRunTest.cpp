// The advert flow of the real program, headless and in an offscreen window: the bot clears a
// stage, the interstitial that is due comes up, goes (by itself headless, through the bot's tap
// on its close control in the window) and the next stage starts; the analytics log tells the
// same story. The assets are a copy in which adverts come sooner (a short pacing interval and
// countdown), and a build-settings overlay shortens the ad network's delays.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "support/RunProgram.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testsupport::Lines;
using testsupport::ReadWholeFile;
using testsupport::RunPopfield;

constexpr double kCountdown = 1.5;   // the copy's seconds before the close control
constexpr double kCloseAfter = 1.0;  // advert_config.json: headless adverts close after this
constexpr int kPacingSeconds = 5;    // the copy's interstitial interval: due after stage 0
constexpr double kTimeTolerance = 0.05;

const std::string kConfig = std::string(POPFIELD_TEST_DATA_DIR) + "/advert_config.json";

void SetEverywhere(json& value, const std::string& key, const json& to) {
  if (value.is_object()) {
    for (auto& [k, v] : value.items()) {
      if (k == key) {
        v = to;
      } else {
        SetEverywhere(v, key, to);
      }
    }
  } else if (value.is_array()) {
    for (json& item : value) SetEverywhere(item, key, to);
  }
}

// The assets with two files changed and everything else linked to the originals.
fs::path QuickAdvertAssets(const testsupport::TempDir& dir) {
  const fs::path source = POPFIELD_ASSET_DIR;
  const fs::path copy = dir / "assets";
  fs::create_directory(copy);
  for (const fs::directory_entry& entry : fs::directory_iterator(source)) {
    const std::string name = entry.path().filename().string();
    if (name != "settings.json" && name != "ad_stand_in.json")
      fs::create_symlink(entry.path(), copy / name);
  }
  json settings = json::parse(ReadWholeFile(source / "settings.json"));
  SetEverywhere(settings, "interstitialInterval", kPacingSeconds);
  std::ofstream(copy / "settings.json") << settings.dump(1);
  json ads = json::parse(ReadWholeFile(source / "ad_stand_in.json"));
  ads["countdown"] = kCountdown;
  std::ofstream(copy / "ad_stand_in.json") << ads.dump(1);
  return copy;
}

// A trace line in short: "game Result", "sub InGame_Play", "ad interstitial shown".
struct Step {
  std::string what;
  double t = 0;
};

std::vector<Step> ReadTrace(const fs::path& file) {
  std::vector<Step> steps;
  for (const std::string& line : Lines(ReadWholeFile(file))) {
    const json j = json::parse(line, nullptr, false);
    EXPECT_FALSE(j.is_discarded()) << line;
    if (j.is_discarded()) continue;
    const double t = j.value("t", 0.0);
    if (j.contains("game")) steps.push_back({"game " + j["game"].get<std::string>(), t});
    if (j.contains("sub")) steps.push_back({"sub " + j["sub"].get<std::string>(), t});
    if (j.value("event", "") == "ad")
      steps.push_back(
          {"ad " + j["kind"].get<std::string>() + " " + j["action"].get<std::string>(), t});
  }
  return steps;
}

// Index of the first `what` at or after `from`.
std::optional<size_t> Find(const std::vector<Step>& steps, const std::string& what, size_t from) {
  for (size_t i = from; i < steps.size(); ++i)
    if (steps[i].what == what) return i;
  return std::nullopt;
}

std::string Dump(const std::vector<Step>& steps) {
  std::string text;
  for (const Step& s : steps) text += std::to_string(s.t) + " " + s.what + "\n";
  return text;
}

// The first interstitial: shown on the result of a cleared stage, then hidden after between
// `minSeconds` and `maxSeconds`, then the next stage's states; returns how long it was up.
double CheckTheFirstInterstitial(const std::vector<Step>& steps, double minSeconds,
                                 double maxSeconds) {
  const auto shown = Find(steps, "ad interstitial shown", 0);
  if (!shown) {
    ADD_FAILURE() << "no interstitial was shown\n" << Dump(steps);
    return 0;
  }
  const auto success = Find(steps, "sub InGame_Success", 0);
  const auto result = Find(steps, "game Result", 0);
  EXPECT_TRUE(success && result && *success < *shown && *result < *shown)
      << "the advert follows a cleared stage's result\n"
      << Dump(steps);
  const auto hidden = Find(steps, "ad interstitial hidden", *shown);
  if (!hidden) {
    ADD_FAILURE() << "the interstitial never went\n" << Dump(steps);
    return 0;
  }
  const auto next = Find(steps, "game InGameNext", *shown);
  EXPECT_TRUE(next && *hidden < *next) << "the next stage waits for the close\n" << Dump(steps);
  const auto inGame = next ? Find(steps, "game InGame", *next) : std::nullopt;
  const auto play = inGame ? Find(steps, "sub InGame_Play", *inGame) : std::nullopt;
  EXPECT_TRUE(play) << "the next stage starts\n" << Dump(steps);
  const double up = steps[*hidden].t - steps[*shown].t;
  EXPECT_GE(up, minSeconds - kTimeTolerance) << Dump(steps);
  EXPECT_LE(up, maxSeconds + kTimeTolerance) << Dump(steps);
  return up;
}

struct AppEvent {
  std::string name;
  json params;
};

std::vector<AppEvent> ReadAnalytics(const fs::path& file) {
  std::vector<AppEvent> events;
  for (const std::string& line : Lines(ReadWholeFile(file))) {
    const json j = json::parse(line, nullptr, false);
    EXPECT_FALSE(j.is_discarded()) << line;
    if (!j.is_discarded())
      events.push_back({j.value("name", ""), j.value("params", json::object())});
  }
  return events;
}

// Stage 0 tried and cleared, then the interstitial's event (the first advert, shown on the way
// to stage 1), then, once stage 1 has a result, stage 1 tried; every game event with the
// player's id. `stagesPlayed` results are in.
void CheckTheAnalytics(const fs::path& file, int stagesPlayed) {
  const std::vector<AppEvent> events = ReadAnalytics(file);
  std::vector<std::string> seen;
  for (const AppEvent& e : events) {
    if (e.name == "activate_app") continue;
    EXPECT_EQ(e.params.value("id", ""), "default") << e.name;
    std::string line = e.name + " stage " + e.params.value("stage", "?");
    if (e.name == "ads_is") line += " count " + e.params.value("ad_count", "?");
    seen.push_back(line);
  }
  std::vector<std::string> start = {"try stage 0", "clear stage 0", "ads_is stage 1 count 1"};
  if (stagesPlayed > 1) start.push_back("try stage 1");
  std::string all;
  for (const std::string& s : seen) all += s + "\n";
  ASSERT_GE(seen.size(), start.size()) << all;
  EXPECT_EQ(std::vector<std::string>(seen.begin(), seen.begin() + static_cast<long>(start.size())),
            start)
      << all;
}

TEST(AdvertRun, HeadlessTheInterstitialAfterAStageClosesByItselfAndTheNextStageStarts) {
  testsupport::TempDir dir;
  const fs::path assets = QuickAdvertAssets(dir);
  fs::create_directory(dir / "data");
  const auto run = RunPopfield(
      {"--headless", "--autoplay", "--stages", "2", "--trace", (dir / "trace.jsonl").string(),
       "--data-dir", (dir / "data").string(), "--config", kConfig},
      {"POPFIELD_ASSET_DIR=" + testsupport::ShellQuote(assets.string())});
  ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
  EXPECT_EQ(run.out.rfind("stage 0 cleared", 0), 0u) << run.out;
  CheckTheFirstInterstitial(ReadTrace(dir / "trace.jsonl"), kCloseAfter, kCloseAfter);
  CheckTheAnalytics(dir / "data" / "analytics.jsonl", 2);
}

TEST(AdvertRun, InAWindowTheBotTapsCloseOnceOfferedAndTheNextStageStarts) {
  testsupport::TempDir dir;
  const fs::path assets = QuickAdvertAssets(dir);
  fs::create_directory(dir / "data");
  // The bot clears stage 0 at about 15 s of game time; the advert, its countdown and the tap put
  // stage 1 in play some 3.5 s later. A window's frames last as long as the machine takes, so the
  // bot's swipes and the times vary a little from run to run: the run leaves room for that.
  const auto run = RunPopfield(
      {"--autoplay", "--seed", "1", "--seconds", "25", "--trace", (dir / "trace.jsonl").string(),
       "--data-dir", (dir / "data").string(), "--config", kConfig, "--screenshot",
       (dir / "last.png").string()},
      // What the GL driver keeps at exit cannot be told from a leak of ours (its frames have no
      // module any more); the view's own code is leak-checked in the platform tests.
      {"SDL_VIDEODRIVER=offscreen", "ALSOFT_DRIVERS=null", "ASAN_OPTIONS=detect_leaks=0",
       "POPFIELD_ASSET_DIR=" + testsupport::ShellQuote(assets.string())});
  ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
  EXPECT_EQ(run.out.rfind("stage 0 cleared", 0), 0u) << run.out;
  // Nothing closes a windowed advert but the close control, offered after the countdown; the
  // bot reads it for a moment, as a person would, and taps.
  CheckTheFirstInterstitial(ReadTrace(dir / "trace.jsonl"), kCountdown, kCountdown + 2.0);
  CheckTheAnalytics(dir / "data" / "analytics.jsonl", 1);
  EXPECT_TRUE(fs::exists(dir / "last.png")) << "the window drew frames";
}

}  // namespace
