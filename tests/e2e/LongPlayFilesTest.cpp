// The files a long play leaves: the real program plays headless by itself (the autoplay bot) for
// POPFIELD_SOAK_STAGES results (a few by default), with a trace. Every line of the trace and of
// the analytics log must be an event the play explains: one "try" per result and one "clear" per
// cleared stage, each logged in both files, one throw per dart the bot reports, and a bounded
// number of sounds, bursts and haptics per throw. A file that grew by anything else (repeated
// lines, a logger left running) breaks one of these counts.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "support/RunProgram.h"
#include "support/TempDir.h"

namespace {

using testsupport::Lines;

int Stages() {
  const char* text = std::getenv("POPFIELD_SOAK_STAGES");
  return text && std::atoi(text) > 0 ? std::atoi(text) : 3;
}

struct Summary {
  int results = 0, cleared = 0, darts = 0;
  int stuckDarts = 0;  // thrown at the stage the bot got stuck on, outside its results
};

// "summary results 3 cleared 3 failed 0 darts 31 time 68.4"
Summary ReadSummary(const std::string& output) {
  Summary summary;
  for (const std::string& line : Lines(output)) {
    // "stage 5 stuck darts 325 time 900.0"
    if (const size_t at = line.find(" stuck darts ");
        line.rfind("stage ", 0) == 0 && at != std::string::npos)
      summary.stuckDarts = std::stoi(line.substr(at + 13));
    if (line.rfind("summary ", 0) != 0) continue;
    std::istringstream words(line);
    std::string word;
    while (words >> word) {
      if (word == "results") words >> summary.results;
      if (word == "cleared") words >> summary.cleared;
      if (word == "darts") words >> summary.darts;
    }
  }
  return summary;
}

TEST(LongPlayFiles, TheTraceAndTheAnalyticsLogHoldOnlyWhatThePlayExplains) {
  testsupport::TempDir dir;
  const auto data = dir / "data";
  const auto trace = dir / "trace.jsonl";
  const int stages = Stages();
  auto run =
      testsupport::RunPopfield({"--headless", "--autoplay", "--stages", std::to_string(stages),
                                "--data-dir", data.string(), "--trace", trace.string()});
  // A bot stuck on a stage ends the run early (exit code 1, a "stuck" line); the files must
  // still hold what was played until then.
  const bool stuck = run.exitCode == 1 && run.out.find(" stuck ") != std::string::npos &&
                     run.err.find("Sanitizer") == std::string::npos;
  ASSERT_TRUE(run.exitCode == 0 || stuck) << run.out << run.err;
  const Summary summary = ReadSummary(run.out);
  ASSERT_TRUE(summary.results == stages || (stuck && summary.results >= 1)) << run.out;

  std::map<std::string, int> events, traced;  // trace events by kind; analytics names traced
  int lines = 0;
  for (const std::string& line : Lines(testsupport::ReadWholeFile(trace))) {
    ++lines;
    const auto json = nlohmann::json::parse(line, nullptr, false);
    ASSERT_TRUE(json.is_object() && json.contains("t") && json.contains("frame")) << line;
    const int kinds = json.contains("game") + json.contains("sub") + json.contains("event") +
                      json.contains("seed");
    ASSERT_EQ(kinds, 1) << line;
    const std::string kind = json.contains("event")  ? json["event"].get<std::string>()
                             : json.contains("game") ? "game"
                             : json.contains("seed") ? "seed"
                                                     : "sub";
    // The seed the run played with opens the trace, once.
    if (kind == "seed") {
      EXPECT_EQ(lines, 1) << line;
    }
    ++events[kind];
    if (kind == "analytics") ++traced[json["name"].get<std::string>()];
  }

  std::map<std::string, int> logged;
  for (const std::string& line : Lines(testsupport::ReadWholeFile(data / "analytics.jsonl"))) {
    const auto json = nlohmann::json::parse(line, nullptr, false);
    ASSERT_TRUE(json.is_object() && json.contains("name") && json.contains("time")) << line;
    ++logged[json["name"].get<std::string>()];
  }
  EXPECT_EQ(logged["activate_app"], 1);
  EXPECT_EQ(logged["try"], summary.results);
  EXPECT_EQ(logged["clear"], summary.cleared);
  for (const auto& [name, count] : traced)
    EXPECT_EQ(logged[name], count) << name << ": every app event of the trace is logged once";

  EXPECT_EQ(events["seed"], 1);
  EXPECT_EQ(events["throw"], summary.darts + summary.stuckDarts);
  EXPECT_LE(events["land"], events["throw"]);
  // Per throw: its sound and haptic, a burst and its pop for each balloon hit; per result: the
  // result's own sounds, haptics and states. Generous, but bounded by the play.
  const int perThrow = events["sound"] + events["haptic"] + events["burst"];
  EXPECT_LE(perThrow, 12 * events["throw"] + 12 * summary.results) << lines << " lines";
  EXPECT_LE(events["game"] + events["sub"], 2 + 12 * summary.results);
  std::printf("[ files    ] %d results, %d darts: %d trace lines, %d analytics lines\n",
              summary.results, summary.darts, lines,
              static_cast<int>(Lines(testsupport::ReadWholeFile(data / "analytics.jsonl")).size()));
}

}  // namespace
