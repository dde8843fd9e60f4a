// The balance simulator run as the real program: its argument errors, a small run's report, the
// same numbers whatever the job count and however the plays are sliced into shards and merged,
// a merge that refuses what does not fit, and plays that cannot be played.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <future>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "support/RunProgram.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using testsupport::Lines;
using testsupport::ReadWholeFile;
using testsupport::RunPopfield;

const char* const kReportFiles[] = {"stages.csv", "summary.json", "plays.csv", "balance.svg"};

// A small run, short give-up time, so that a bot that cannot finish does not hold the test up.
std::vector<std::string> SmallRun(const fs::path& out, std::vector<std::string> more = {}) {
  std::vector<std::string> args = {"simulate", "--stages",  "0-2", "--runs", "2",         "--seed",
                                   "3",        "--give-up", "60",  "--out",  out.string()};
  args.insert(args.end(), more.begin(), more.end());
  return args;
}

TEST(Simulate, BadArgumentsGiveOneLineAndExitCode2) {
  testsupport::TempDir dir;
  const std::vector<std::vector<std::string>> cases = {
      {"simulate"},
      {"simulate", "--stages", "4-1", "--runs", "2"},
      {"simulate", "--stages", "0-1", "--runs", "many"},
      {"simulate", "--stages", "0-1", "--runs", "1", "--jobs", "-2"},
      {"simulate", "--stages", "0-1", "--runs", "1", "--aim-error", "wide"},
      {"simulate", "--stages", "0-1", "--runs", "1", "--shard", "5/4"},
      {"simulate", "--stages", "0-1", "--runs", "1", "--frames", "10"},
      {"simulate", "merge"},
      {"simulate", "merge", (dir / "nothing-here").string()},
  };
  for (const auto& args : cases) {
    const auto result = RunPopfield(args);
    EXPECT_EQ(result.exitCode, 2) << args.back();
    EXPECT_EQ(Lines(result.err).size(), 1u) << result.err;
    EXPECT_TRUE(result.out.empty()) << result.out;
  }
  const auto help = RunPopfield({"simulate", "--help"});
  EXPECT_EQ(help.exitCode, 0);
  for (const char* flag :
       {"--stages", "--runs", "--seed", "--jobs", "--out", "--aim-error", "--shard", "merge"})
    EXPECT_NE(help.out.find(flag), std::string::npos) << flag;
}

TEST(Simulate, TheSameReportWhateverTheJobCountAndTheShards) {
  testsupport::TempDir dir;
  // Side by side, as the runs do not depend on each other.
  auto run = [](std::vector<std::string> args) {
    return std::async(std::launch::async, [args] { return RunPopfield(args); });
  };
  auto all = run(SmallRun(dir / "all"));
  auto serial = run(SmallRun(dir / "serial", {"--jobs", "1"}));
  auto first = run(SmallRun(dir / "shard1", {"--shard", "1/2", "--jobs", "2"}));
  auto second = run(SmallRun(dir / "shard2", {"--shard", "2/2", "--jobs", "2"}));
  for (auto* f : {&all, &serial, &first, &second}) {
    const auto result = f->get();
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_TRUE(result.out.empty());
    EXPECT_NE(result.err.find(" taken"), std::string::npos)
        << result.err;  // the progress bar's end
  }

  // The report of the whole run.
  for (const char* file : kReportFiles) ASSERT_TRUE(fs::exists(dir / "all" / file)) << file;
  const std::vector<std::string> stages = Lines(ReadWholeFile(dir / "all" / "stages.csv"));
  ASSERT_EQ(stages.size(), 4u);
  EXPECT_EQ(stages[1].rfind("0,2,", 0), 0u) << stages[1];
  EXPECT_EQ(stages[3].rfind("2,2,", 0), 0u) << stages[3];
  const auto summary = nlohmann::json::parse(ReadWholeFile(dir / "all" / "summary.json"));
  EXPECT_EQ(summary["plays"], 6);
  EXPECT_EQ(summary["errors"], 0);
  ASSERT_EQ(summary["stages"].size(), 3u);
  for (const auto& stage : summary["stages"]) {
    EXPECT_EQ(stage["plays"], 2);
    EXPECT_TRUE(stage.contains("clearRate"));
    EXPECT_TRUE(stage["failures"].contains("dark"));
    EXPECT_TRUE(stage["dartsPerClear"].contains("p90"));
    EXPECT_TRUE(stage.contains("longestCombo"));
  }
  EXPECT_EQ(Lines(ReadWholeFile(dir / "all" / "plays.csv")).size(), 7u);
  EXPECT_NE(ReadWholeFile(dir / "all" / "balance.svg").find("<polyline"), std::string::npos);

  const auto merged = RunPopfield({"simulate", "merge", (dir / "shard1").string(),
                                   (dir / "shard2").string(), "--out", (dir / "merged").string()});
  ASSERT_EQ(merged.exitCode, 0) << merged.err;
  for (const char* file : kReportFiles) {
    const std::string whole = ReadWholeFile(dir / "all" / file);
    EXPECT_EQ(ReadWholeFile(dir / "serial" / file), whole) << file;
    EXPECT_EQ(ReadWholeFile(dir / "merged" / file), whole) << file;
  }
  // Each slice alone holds only its own plays.
  EXPECT_EQ(Lines(ReadWholeFile(dir / "shard1" / "plays.csv")).size(), 4u);
}

// Two slices of a one-stage, two-run simulation, written by hand.
void WriteSlice(const fs::path& dir, int index, int count, int seed, const std::string& rows) {
  fs::create_directories(dir);
  std::ofstream(dir / "summary.json")
      << R"({"config": {"firstStage": 0, "lastStage": 0, "runs": 2, "seed": )" << seed
      << R"(, "aimError": 9.0, "giveUpSeconds": 120.0}, "shard": {"index": )" << index
      << R"(, "count": )" << count << "}}";
  std::ofstream(dir / "plays.csv")
      << "stage,run,game_seed,bot_seed,cleared,failure,darts,seconds,longest_combo,sub_stage,"
         "message\n"
      << rows;
}

TEST(Simulate, MergeRefusesSlicesThatDoNotMakeOneWhole) {
  testsupport::TempDir dir;
  const std::string run0 = "0,0,11,12,1,,5,14.500,3,1,\n";
  const std::string run1 = "0,1,21,22,0,dark,2,6.000,1,0,\n";
  WriteSlice(dir / "a", 1, 2, 1, run0);
  WriteSlice(dir / "b", 2, 2, 1, run1);
  WriteSlice(dir / "a-again", 1, 2, 1, run0);
  WriteSlice(dir / "other-seed", 2, 2, 9, run1);
  WriteSlice(dir / "wrong-rows", 2, 2, 1, run0);
  WriteSlice(dir / "damaged", 2, 2, 1, "0,1,21,22,0,dark,two,6.000,1,0,\n");
  const std::string out = (dir / "out").string();
  struct Case {
    std::vector<std::string> dirs;
    std::string says;
  };
  const Case cases[] = {
      {{"a"}, "shard 2/2 is missing"},
      {{"a", "a-again", "b"}, "a second time"},
      {{"a", "other-seed"}, "another simulation"},
      {{"a", "wrong-rows"}, "out of its slice"},
      {{"a", "damaged"}, "plays.csv line 2"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"simulate", "merge", "--out", out};
    for (const std::string& d : c.dirs) args.push_back((dir / d).string());
    const auto result = RunPopfield(args);
    EXPECT_EQ(result.exitCode, 2) << c.says;
    ASSERT_EQ(Lines(result.err).size(), 1u) << result.err;
    EXPECT_NE(result.err.find(c.says), std::string::npos) << result.err;
    EXPECT_FALSE(fs::exists(dir / "out"));
  }
  const auto good =
      RunPopfield({"simulate", "merge", "--out", out, (dir / "b").string(), (dir / "a").string()});
  ASSERT_EQ(good.exitCode, 0) << good.err;
  const auto summary = nlohmann::json::parse(ReadWholeFile(dir / "out" / "summary.json"));
  EXPECT_FALSE(summary.contains("shard"));
  EXPECT_EQ(summary["stages"][0]["clearRate"], 0.5);
  EXPECT_EQ(summary["stages"][0]["failures"]["dark"], 1);
}

TEST(Simulate, PlaysThatCannotBePlayedAreReportedAndTheExitCodeIs1) {
  testsupport::TempDir dir;
  const auto result =
      RunPopfield({"simulate", "--stages", "0", "--runs", "2", "--out", (dir / "out").string()},
                  {"POPFIELD_ASSET_DIR=" + (dir / "no-assets").string()});
  EXPECT_EQ(result.exitCode, 1) << result.err;
  const std::vector<std::string> plays = Lines(ReadWholeFile(dir / "out" / "plays.csv"));
  ASSERT_EQ(plays.size(), 3u);
  for (size_t i = 1; i < plays.size(); ++i) {
    EXPECT_NE(plays[i].find(",error,"), std::string::npos) << plays[i];
    EXPECT_NE(plays[i].find("no-assets"), std::string::npos) << plays[i];
  }
  EXPECT_NE(result.err.find("could not be played"), std::string::npos) << result.err;
  const auto summary = nlohmann::json::parse(ReadWholeFile(dir / "out" / "summary.json"));
  EXPECT_EQ(summary["errors"], 2);
  EXPECT_EQ(summary["stages"][0]["clearRate"], nullptr);
}

}  // namespace
