/*
 * Starts the real program headless as a child process and judges it by its exit code, printed
 * result lines and JSON trace. Runs that must not depend on saved data get a temporary data
 * directory of their own. Bot runs are checked line by line through a strict parser and then
 * compared with a second identical run. Scripted runs send the trace to standard output, where the
 * tests reduce each JSON line to a short text and check the order of the events they care about.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <future>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "support/RunProgram.h"
#include "support/TempDir.h"

namespace {

using testsupport::Lines;
using testsupport::RunPopfield;

// "stage 3 cleared darts 7 time 21.4" or "stage 6 failed darts 4 time 12.0 dark": the stage, or
// -1 when the line is not of that form.
int ResultLineStage(const std::string& line) {
  std::istringstream in(line);
  std::string stageWord, outcome, dartsWord, timeWord, time, dark, rest;
  int stage = -1, darts = -1;
  in >> stageWord >> stage >> outcome >> dartsWord >> darts >> timeWord >> time;
  // A line with fewer than seven words, or with a word where a whole number belongs, leaves the
  // stream failed, so this one test covers both.
  if (!in || stageWord != "stage" || dartsWord != "darts" || timeWord != "time") return -1;
  if (outcome != "cleared" && outcome != "failed") return -1;
  // The time needs digits, a dot and exactly one decimal: "21.4" has its dot at 2 and size 4, so 2
  // + 2 fits, while "21.45", "21" and ".4" are refused.
  const size_t dot = time.find('.');
  if (dot == std::string::npos || dot + 2 != time.size() || dot == 0 ||
      !std::all_of(time.begin(), time.end(), [](char c) { return std::isdigit(c) || c == '.'; }))
    return -1;
  // Nothing after the time is fine. Otherwise the only word allowed is "dark", on a failed stage,
  // with nothing behind it.
  if (in >> dark && (dark != "dark" || outcome != "failed" || (in >> rest))) return -1;
  return stage;
}

// The bot's run from a fresh data directory: its standard output.
testsupport::ProgramResult Autoplay(int stages, int seed) {
  // A directory for each call keeps the two concurrent runs from sharing saved progress.
  testsupport::TempDir data;
  return RunPopfield({"--headless", "--autoplay", "--stages", std::to_string(stages), "--seed",
                      std::to_string(seed), "--data-dir", data.Path().string()});
}

TEST(Autoplay, PlaysTenResultsTheSameWayEveryTime) {
  // Two runs side by side: the same command twice.
  auto again = std::async(std::launch::async, [] { return Autoplay(10, 1); });
  const auto first = Autoplay(10, 1);
  ASSERT_EQ(first.exitCode, 0) << first.out << first.err;
  const std::vector<std::string> lines = Lines(first.out);
  // Ten results and the summary line.
  ASSERT_EQ(lines.size(), 11u) << first.out;
  int previous = 0;
  for (size_t i = 0; i < 10; ++i) {
    const int stage = ResultLineStage(lines[i]);
    ASSERT_GE(stage, 0) << lines[i];
    // Equal stages are allowed: 0, 1, 1, 2 passes, 0, 2, 1 does not.
    EXPECT_GE(stage, previous) << "a clear leads on, a failure retries";
    previous = stage;
  }
  EXPECT_EQ(lines[10].rfind("summary results 10 cleared ", 0), 0u) << lines[10];
  const auto second = again.get();
  EXPECT_EQ(second.exitCode, 0);
  EXPECT_EQ(second.out, first.out) << "a fixed frame time and seed give the same game";
}

TEST(Autoplay, AScriptedThrowShowsItsStatesInTheTrace) {
  testsupport::TempDir data;
  const auto run = RunPopfield({"--headless", "--script",
                                std::string(POPFIELD_TEST_DATA_DIR) + "/scripts/throw.json",
                                "--trace", "-", "--data-dir", data.Path().string()});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  // The lines that tell the throw's story, in order.
  const std::vector<std::string> story = {"game Lobby",  "game InGame",       "sub InGame_Play",
                                          "event throw", "event burst Basic", "event land"};
  std::vector<std::string> seen;
  for (const std::string& line : Lines(run.out)) {
    const auto json = nlohmann::json::parse(line, nullptr, false);
    ASSERT_FALSE(json.is_discarded()) << line;
    if (json.contains("game")) seen.push_back("game " + json["game"].get<std::string>());
    if (json.contains("sub")) seen.push_back("sub " + json["sub"].get<std::string>());
    // These kinds are dropped before the text is built; the story is about the throw alone.
    if (json.contains("event") && json["event"] != "sound" && json["event"] != "haptic" &&
        json["event"] != "ad" && json["event"] != "analytics") {
      std::string event = "event " + json["event"].get<std::string>();
      if (json.contains("type")) event += " " + json["type"].get<std::string>();
      seen.push_back(event);
    }
  }
  // Matches the story as a subsequence: `next` moves on only when its line turns up, so other
  // lines may come in between but the order must hold.
  size_t next = 0;
  for (const std::string& line : seen)
    if (next < story.size() && line == story[next]) ++next;
  EXPECT_EQ(next, story.size()) << "missing: " << (next < story.size() ? story[next] : "") << "\n"
                                << run.out;
  // The match above skips extra lines, so a second throw or landing would pass it unnoticed
  // without these counts.
  EXPECT_EQ(std::count(seen.begin(), seen.end(), "event throw"), 1);
  EXPECT_EQ(std::count(seen.begin(), seen.end(), "event land"), 1);
}

// Two quick taps, each a down and an up in the same instant (one frame): the first starts play
// from the lobby and throws, the second throws in play. Each dart comes down on the playfield.
TEST(Autoplay, QuickTapsThrowDartsThatLand) {
  testsupport::TempDir data;
  const auto run = RunPopfield({"--headless", "--seconds", "6", "--script",
                                std::string(POPFIELD_TEST_DATA_DIR) + "/scripts/tap.json",
                                "--trace", "-", "--data-dir", data.Path().string()});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  std::vector<std::string> darts;
  for (const std::string& line : Lines(run.out)) {
    const auto json = nlohmann::json::parse(line, nullptr, false);
    ASSERT_FALSE(json.is_discarded()) << line;
    if (json.value("event", "") == "throw" || json.value("event", "") == "land")
      darts.push_back(json["event"].get<std::string>());
  }
  // Comparing the whole list also demands that the first dart lands before the second is thrown.
  EXPECT_EQ(darts, (std::vector<std::string>{"throw", "land", "throw", "land"})) << run.out;
}

TEST(Autoplay, ABadScriptGetsOneLineAndExitCode2) {
  testsupport::TempDir dir;
  { std::ofstream(dir / "bad.json") << R"([{"t": 1, "x": 10, "y": 10, "action": "jump"}])"; }
  // The temporary stream above is closed by now, so the script is complete on disk before the
  // program reads it.
  const auto run = RunPopfield({"--headless", "--script", (dir / "bad.json").string()});
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_EQ(Lines(run.err).size(), 1u) << run.err;
  EXPECT_NE(run.err.find("bad.json"), std::string::npos) << run.err;
}

}  // namespace
