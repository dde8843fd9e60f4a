// The balance simulator's pieces that need no game: the figures of a set of plays, the plays
// table that a merge reads back, the slicing into shards and the seeds, the command line, the
// progress line and the chart.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <random>
#include <set>
#include <sstream>

#include "../../support/TempDir.h"
#include "app/Autoplay.h"
#include "app/sim/Chart.h"
#include "app/sim/Play.h"
#include "app/sim/Progress.h"
#include "app/sim/Report.h"
#include "app/sim/SimOptions.h"

namespace app::sim {
namespace {

// Builds one finished play. The cleared flag is derived from the failure, so the two can't
// contradict each other, a state the plays table refuses. The seeds encode stage and run: Play(3,
// 2, ...) gets 1302 and 2302, distinct between plays as long as run stays below 100.
PlayRecord Play(int stage, int run, Failure failure, int darts, double seconds, int combo = 0) {
  PlayRecord r;
  r.stage = stage;
  r.run = run;
  r.gameSeed = 1000u + static_cast<uint64_t>(stage * 100 + run);
  r.botSeed = 2000u + static_cast<uint64_t>(stage * 100 + run);
  r.cleared = failure == Failure::None;
  r.failure = failure;
  r.darts = darts;
  r.seconds = seconds;
  r.longestCombo = combo;
  return r;
}

// The rank is p * (n - 1) in the sorted values, with a straight line between neighbours. For {1,
// 2, 3, 4} at 0.9 that is position 2.7, so 3 + 0.7 * (4 - 3) = 3.7. No values give no quantile,
// rather than a zero.
TEST(SimQuantile, InterpolatesBetweenClosestRanks) {
  struct Case {
    std::vector<double> values;
    double p;
    std::optional<double> expected;
  };
  const Case cases[] = {
      {{}, 0.5, std::nullopt},     {{7}, 0.9, 7.0},
      {{4, 1, 3, 2}, 0.5, 2.5},  // unsorted input
      {{1, 2, 3, 4}, 0.9, 3.7},    {{1, 2, 3, 4, 5}, 0.5, 3.0},
      {{1, 2, 3, 4, 5}, 1.0, 5.0}, {{1, 2, 3, 4, 5}, 0.0, 1.0},
  };
  for (const Case& c : cases) {
    const std::optional<double> q = Quantile(c.values, c.p);
    // Must stop the test on a mismatch: the check below dereferences the expected value as soon as
    // a quantile came back.
    ASSERT_EQ(q.has_value(), c.expected.has_value());
    if (q) {
      EXPECT_NEAR(*q, *c.expected, 1e-12) << c.p;
    }
  }
}

// Stage 3 has one play of each outcome next to its two clears, so a figure that takes in the wrong
// plays comes out different. Stage 5 has a single failed play and shows which figures then have no
// value.
TEST(SimSummary, CountsCausesAndTakesFiguresOfClearsOnly) {
  const std::vector<PlayRecord> plays = {
      Play(3, 0, Failure::None, 6, 10.0, 4), Play(3, 1, Failure::None, 10, 20.0, 2),
      Play(3, 2, Failure::Dark, 2, 5.0, 7),  Play(3, 3, Failure::Stuck, 1, 120.0, 1),
      Play(3, 4, Failure::Error, 0, 0.0, 0), Play(5, 0, Failure::Dark, 3, 8.0, 3),
  };
  const std::vector<StageSummary> stages = Summarize(plays);
  ASSERT_EQ(stages.size(), 2u);
  const StageSummary& s = stages[0];
  EXPECT_EQ(s.stage, 3);
  EXPECT_EQ(s.plays, 5);
  EXPECT_EQ(s.cleared, 2);
  EXPECT_EQ(s.dark, 1);
  EXPECT_EQ(s.stuck, 1);
  // Every failure has a column of its own here: dark, stuck and error plays must not be counted
  // again as other.
  EXPECT_EQ(s.other, 0);
  EXPECT_EQ(s.errors, 1);
  // An error is no balance figure: 2 of the 4 plays that were played.
  EXPECT_DOUBLE_EQ(*s.clearRate, 0.5);
  EXPECT_DOUBLE_EQ(*s.dartsMedian, 8.0);
  // The clears took 6 and 10 darts: the median is 8 and the 90th percentile 6 + 0.9 * 4 = 9.6. The
  // failed plays' 2 and 1 darts would pull both down.
  EXPECT_DOUBLE_EQ(*s.dartsP90, 9.6);
  EXPECT_DOUBLE_EQ(*s.secondsMedian, 15.0);
  // Every played second, failed tries too, per clear.
  EXPECT_DOUBLE_EQ(*s.secondsPerClear, (10.0 + 20.0 + 5.0 + 120.0) / 2);
  // The 7 comes from the dark play, so the longest combo looks at failed plays too, unlike the
  // dart figures.
  EXPECT_EQ(s.longestCombo, 7);
  // The clears' combos 4 and 2 give 3. Letting in the error's 0 with all the others (0, 1, 2, 4,
  // 7) would give 2.
  EXPECT_DOUBLE_EQ(*s.comboMedian, 3.0);

  const StageSummary& none = stages[1];
  EXPECT_EQ(none.stage, 5);
  // A stage played and never cleared has a rate of 0, which is a real figure. The figures per
  // clear stay empty, as there is no clear to take them from or divide by.
  EXPECT_DOUBLE_EQ(*none.clearRate, 0.0);
  EXPECT_FALSE(none.dartsMedian);
  EXPECT_FALSE(none.secondsPerClear);

  // The order the plays come in changes nothing.
  std::vector<PlayRecord> shuffled = plays;
  // The fixed generator seed gives the same shuffle on each run of one build, so a failure can be
  // repeated.
  std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(7));
  const SimConfig config{3, 5, 5, 1, 9.0f, 120};
  EXPECT_EQ(StagesCsv(Summarize(shuffled)), StagesCsv(stages));
  // The records themselves are passed shuffled as well, not just their summary, so the JSON may
  // depend on neither order.
  EXPECT_EQ(SummaryJson(config, {}, {}, shuffled, Summarize(shuffled)),
            SummaryJson(config, {}, {}, plays, stages));
}

TEST(SimSummary, JsonHasTheFiguresPerStageAndNamesASliceOnlyWhenItIsOne) {
  const std::vector<PlayRecord> plays = {Play(0, 0, Failure::None, 4, 12.5, 3),
                                         Play(0, 1, Failure::Dark, 2, 6.0, 1)};
  // The fields are first stage, last stage, runs, seed, aim error and give-up seconds. One stage
  // of two runs plans exactly the two plays above, which is why the whole report counts as
  // complete.
  const SimConfig config{0, 0, 2, 42, 9.0f, 120};
  const Provenance provenance{"1.2.3", "sha256:ab12", 70};
  const auto whole =
      nlohmann::json::parse(SummaryJson(config, {}, provenance, plays, Summarize(plays)));
  EXPECT_FALSE(whole.contains("shard"));
  EXPECT_EQ(whole["config"]["seed"], 42);
  ASSERT_EQ(whole["stages"].size(), 1u);
  const auto& stage = whole["stages"][0];
  EXPECT_EQ(stage["clearRate"], 0.5);
  // 1 of 2: the Wilson interval is wide open.
  EXPECT_EQ(stage["clearRate95"]["low"], 0.095);
  // The interval is 0.5 plus or minus 0.405, written with three decimals. That rounding is what
  // lets these two checks compare exactly.
  EXPECT_EQ(stage["clearRate95"]["high"], 0.905);
  EXPECT_EQ(stage["failures"]["dark"], 1);
  EXPECT_EQ(stage["dartsPerClear"]["median"], 4.0);
  EXPECT_EQ(stage["longestCombo"], 3);
  EXPECT_EQ(whole["provenance"]["version"], "1.2.3");
  EXPECT_EQ(whole["provenance"]["assetDigest"], "sha256:ab12");
  EXPECT_EQ(whole["provenance"]["assetFiles"], 70);
  EXPECT_EQ(whole["complete"], true);
  EXPECT_FALSE(whole.contains("missingPlays"));
  const auto slice =
      nlohmann::json::parse(SummaryJson(config, {2, 3}, provenance, plays, Summarize(plays)));
  EXPECT_EQ(slice["shard"]["index"], 2);
  EXPECT_EQ(slice["shard"]["count"], 3);
  // Slice 2 of 3 of two plays is the second play alone: these two are one more than it holds,
  // which no report can be short of; a report of one play of three stages is.
  const auto stopped = nlohmann::json::parse(
      SummaryJson({0, 2, 2, 42, 9.0f, 120}, {}, provenance, plays, Summarize(plays)));
  EXPECT_EQ(stopped["complete"], false);
  // Three stages of two runs plan 6 plays and 2 are given, so 4 are missing.
  EXPECT_EQ(stopped["missingPlays"], 4);
}

TEST(SimSummary, StagesTableGivesEveryClearRateWithItsInterval) {
  std::vector<PlayRecord> plays;
  // Runs 0 to 4 clear and 5 to 9 go dark, which gives the 5 of 10 checked below.
  for (int run = 0; run < 10; ++run)
    plays.push_back(Play(4, run, run < 5 ? Failure::None : Failure::Dark, 5, 10.0));
  plays.push_back(Play(6, 0, Failure::Error, 0, 0));
  const std::vector<std::string> lines = [&] {
    std::vector<std::string> out;
    std::istringstream in(StagesCsv(Summarize(plays)));
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
  }();
  // The header and one line each for stages 4 and 6. The count has to hold before the lines are
  // indexed.
  ASSERT_EQ(lines.size(), 3u);
  // rfind with position 0 tests for a prefix, so the columns after the interval are left open
  // here.
  EXPECT_EQ(lines[0].rfind("stage,plays,cleared,clear_rate,clear_low,clear_high,", 0), 0u);
  // 5 of 10 clears: 24 % to 76 %.
  EXPECT_EQ(lines[1].rfind("4,10,5,0.500,0.237,0.763,", 0), 0u) << lines[1];
  // A stage of errors only has no rate and no interval.
  EXPECT_EQ(lines[2].rfind("6,1,0,,,,", 0), 0u) << lines[2];
}

TEST(SimPlaysTable, ReadsBackWhatItWrote) {
  std::vector<PlayRecord> plays = {Play(0, 0, Failure::None, 4, 12.517, 3),
                                   Play(0, 1, Failure::Stuck, 9, 120.0, 2),
                                   Play(1, 0, Failure::Error, 0, 0, 0)};
  // Commas and double quotes both have a meaning in CSV, so this message survives only if the
  // writer quotes it and the reader undoes exactly that.
  plays[2].message = "assets/settings.json: \"colorPairs\", field missing, line 3";
  std::string error;
  const auto back = ParsePlaysCsv(PlaysCsv(plays), error);
  ASSERT_TRUE(back) << error;
  ASSERT_EQ(back->size(), plays.size());
  for (size_t i = 0; i < plays.size(); ++i) {
    EXPECT_EQ((*back)[i].gameSeed, plays[i].gameSeed);
    EXPECT_EQ((*back)[i].failure, plays[i].failure);
    EXPECT_EQ((*back)[i].seconds, plays[i].seconds);
    EXPECT_EQ((*back)[i].message, plays[i].message);
  }
  // Comparing the text written again covers the columns the loop leaves out, such as darts and
  // longest combo.
  EXPECT_EQ(PlaysCsv(*back), PlaysCsv(plays));
}

TEST(SimPlaysTable, DamagedTablesAreRefusedNamingTheLine) {
  const std::string header =
      "stage,run,game_seed,bot_seed,cleared,failure,darts,seconds,longest_combo,sub_stage,"
      "message\n";
  struct Case {
    std::string text;
    std::string where;
  };
  // Each damaged record departs from a valid one in one respect: a field count, a contradiction,
  // an unknown failure word, a negative count, a number that is not finite, text for a number, or
  // a quote never closed.
  const Case cases[] = {
      {"", "line 1"},
      {"stage,run\n0,0\n", "line 1"},
      {header + "0,0,1,2,1,,4,12.5,3,1\n", "line 2"},                            // a field short
      {header + "0,0,1,2,1,,4,12.5,3,1,\n0,1,1,2,1,dark,4,1,1,1,\n", "line 3"},  // cleared and dark
      {header + "0,0,1,2,0,burnt,4,12.5,3,1,\n", "line 2"},
      {header + "0,0,1,2,1,,-4,12.5,3,1,\n", "line 2"},
      {header + "0,0,1,2,1,,4,nan,3,1,\n", "line 2"},
      {header + "x,0,1,2,1,,4,12.5,3,1,\n", "line 2"},
      {header + "0,0,1,2,0,error,0,0,0,0,\"open quote\n", "line 2"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(ParsePlaysCsv(c.text, error)) << c.text;
    EXPECT_NE(error.find(c.where), std::string::npos) << error;
  }
}

TEST(SimPlan, ShardsSplitTheWholeExactlyOnceWithTheWholesSeeds) {
  const SimConfig config{2, 8, 3, 5, 9.0f, 120};
  std::map<std::pair<int, int>, uint64_t> whole;
  for (const PlaySpec& s : PlanPlays(config, {})) whole[{s.stage, s.run}] = s.gameSeed;
  // Stages 2 to 8 are 7, times 3 runs.
  ASSERT_EQ(whole.size(), 21u);
  // 21 slices hold one play each, and 30 are more than there are plays, so some slices must come
  // out empty without upsetting the rest.
  for (int count : {1, 2, 4, 21, 30}) {
    std::map<std::pair<int, int>, uint64_t> seen;
    for (int k = 1; k <= count; ++k)
      for (const PlaySpec& s : PlanPlays(config, {k, count}))
        EXPECT_TRUE(seen.emplace(std::make_pair(s.stage, s.run), s.gameSeed).second);
    // The failed emplace above catches a play handed out twice; this equality catches one left
    // out, one added or one whose game seed changed with the slicing.
    EXPECT_EQ(seen, whole) << count;
  }
}

TEST(SimPlan, SeedsDependOnTheSeedTheStageAndTheRunOnly) {
  const PlaySpec a = MakePlaySpec(1, 4, 2, 9.0f, 120);
  // Only the aim error and the give-up time differ from the first spec, and neither may reach the
  // seeds.
  const PlaySpec again = MakePlaySpec(1, 4, 2, 3.0f, 60);
  EXPECT_EQ(a.gameSeed, again.gameSeed);
  EXPECT_EQ(a.botSeed, again.botSeed);
  std::set<uint64_t> seeds = {a.gameSeed, a.botSeed};
  // Each spec changes one input, except the last, which swaps stage and run: a mix that merely
  // added the two would give it the seeds of stage 4, run 2.
  for (const PlaySpec& other : {MakePlaySpec(2, 4, 2, 9, 120), MakePlaySpec(1, 5, 2, 9, 120),
                                MakePlaySpec(1, 4, 3, 9, 120), MakePlaySpec(1, 2, 4, 9, 120)}) {
    EXPECT_TRUE(seeds.insert(other.gameSeed).second);
    EXPECT_TRUE(seeds.insert(other.botSeed).second);
  }
}

TEST(SimReportFiles, AReportReadsBackAsItsConfigurationSliceAndPlays) {
  testsupport::TempDir dir;
  // Two stages of two runs plan 4 plays, and slice 1 of 2 holds two of them. Both are in the
  // report, so nothing is missing when it is read back.
  const SimConfig config{0, 1, 2, 7, 4.5f, 90};
  // Two plays of the slice, with the seeds the simulation gives them.
  std::vector<PlayRecord> plays = {Play(1, 0, Failure::Dark, 3, 7.25),
                                   Play(0, 0, Failure::None, 5, 14.0)};
  for (PlayRecord& p : plays) {
    const PlaySpec spec = MakePlaySpec(config.seed, p.stage, p.run, 4.5f, 90);
    p.gameSeed = spec.gameSeed;
    p.botSeed = spec.botSeed;
  }
  std::string error;
  ASSERT_TRUE(WriteReport(dir.Path(), config, {1, 2}, {"0.9", "sha256:cd34", 3}, plays, error))
      << error;
  for (const char* file : {"stages.csv", "summary.json", "plays.csv", "balance.svg"})
    EXPECT_TRUE(std::filesystem::exists(dir / file)) << file;
  const std::optional<ReadBack> back = ReadReport(dir.Path(), error);
  ASSERT_TRUE(back) << error;
  EXPECT_EQ(back->config.seed, 7u);
  EXPECT_EQ(back->config.aimError, 4.5f);
  EXPECT_EQ(back->config.giveUpSeconds, 90);
  EXPECT_EQ(back->shard.index, 1);
  EXPECT_EQ(back->shard.count, 2);
  ASSERT_TRUE(back->provenance);
  EXPECT_EQ(back->provenance->version, "0.9");
  EXPECT_EQ(back->provenance->assetDigest, "sha256:cd34");
  EXPECT_EQ(back->missing, 0);
  ASSERT_EQ(back->records.size(), 2u);
  // The plays went in with stage 1 first, so finding stage 0 here shows that they were sorted on
  // the way.
  EXPECT_EQ(back->records[0].stage, 0);  // written in canonical order

  { std::ofstream(dir / "summary.json") << "{\"config\": {\"firstStage\": 0}"; }
  // The summary just written lacks its last closing brace, so it is no valid JSON. The intact
  // plays table beside it does not save the report.
  EXPECT_FALSE(ReadReport(dir.Path(), error));
  EXPECT_NE(error.find("summary.json"), std::string::npos) << error;
  std::filesystem::remove(dir / "summary.json");
  EXPECT_FALSE(ReadReport(dir.Path(), error));
  EXPECT_NE(error.find("summary.json"), std::string::npos) << error;
}

TEST(SimOptions, ARunTakesItsFlagsAndTheBotsAimByDefault) {
  // Takes a value both as the next argument and after an equals sign, as with --runs=4.
  SimParse p = ParseSimOptions({"--stages", "3-9", "--runs=4", "--seed", "11", "--jobs", "2",
                                "--out", "o", "--shard", "2/5", "--give-up", "30"});
  ASSERT_EQ(p.error, "");
  EXPECT_EQ(p.options.mode, SimMode::Run);
  EXPECT_EQ(p.options.config.firstStage, 3);
  EXPECT_EQ(p.options.config.lastStage, 9);
  EXPECT_EQ(p.options.config.runs, 4);
  EXPECT_EQ(p.options.config.seed, 11u);
  EXPECT_EQ(p.options.jobs, 2);
  EXPECT_EQ(p.options.outDir, "o");
  EXPECT_EQ(p.options.shard.index, 2);
  EXPECT_EQ(p.options.shard.count, 5);
  EXPECT_EQ(p.options.config.giveUpSeconds, 30);
  // Compared with the bot's own default rather than a number, so the test still holds when that
  // default is changed.
  EXPECT_EQ(p.options.config.aimError, AutoplayConfig{}.aimError);

  p = ParseSimOptions({"--stages", "4", "--runs", "1", "--aim-error", "2.5"});
  ASSERT_EQ(p.error, "");
  // A single number is a range of one stage and sets both ends.
  EXPECT_EQ(p.options.config.firstStage, 4);
  EXPECT_EQ(p.options.config.lastStage, 4);
  EXPECT_EQ(p.options.config.aimError, 2.5f);
  // Without the flag the job count stays empty, so a caller can tell it from a chosen number.
  EXPECT_FALSE(p.options.jobs);
  EXPECT_EQ(p.options.outDir, "simulation");

  p = ParseSimOptions({"merge", "a", "--out", "m", "b"});
  ASSERT_EQ(p.error, "");
  EXPECT_EQ(p.options.mode, SimMode::Merge);
  // The directories may stand on both sides of a flag and keep their order.
  EXPECT_EQ(p.options.mergeDirs, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(p.options.outDir, "m");
}

TEST(SimOptions, BadCommandLinesSayWhatIsWrong) {
  // Each command line is paired with a word its error must contain, mostly the flag at fault.
  // Flags are also judged by mode: merge refuses --jobs, and play asks for --data-dir.
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{}, "--stages"},
      {{"--stages", "0-3"}, "--runs"},
      {{"--stages", "5-2", "--runs", "1"}, "--stages"},
      {{"--stages", "-1-2", "--runs", "1"}, "--stages"},
      {{"--stages", "a-b", "--runs", "1"}, "--stages"},
      {{"--stages", "0-1", "--runs", "0"}, "--runs"},
      {{"--stages", "0-1", "--runs", "1", "--jobs", "0"}, "--jobs"},
      {{"--stages", "0-1", "--runs", "1", "--aim-error", "-3"}, "--aim-error"},
      {{"--stages", "0-1", "--runs", "1", "--aim-error", "inf"}, "--aim-error"},
      {{"--stages", "0-1", "--runs", "1", "--shard", "3/2"}, "--shard"},
      {{"--stages", "0-1", "--runs", "1", "--shard", "0/2"}, "--shard"},
      {{"--stages", "0-1", "--runs", "1", "--shard", "1"}, "--shard"},
      {{"--stages", "0-1", "--runs", "1", "--give-up", "0"}, "--give-up"},
      {{"--stages", "0-1", "--runs", "1", "--runs", "2"}, "twice"},
      {{"--stages", "0-1", "--runs"}, "needs a value"},
      {{"--stages", "0-1", "--runs", "1", "extra"}, "extra"},
      {{"--stages", "0-999999", "--runs", "100"}, "more than"},
      {{"--bogus"}, "--bogus"},
      {{"merge"}, "directories"},
      {{"merge", "a", "--jobs", "2"}, "--jobs"},
      {{"play", "--stage", "1"}, "--data-dir"},
  };
  for (const auto& [args, word] : cases) {
    const SimParse p = ParseSimOptions(args);
    EXPECT_NE(p.error.find(word), std::string::npos)
        << (args.empty() ? "(none)" : args[0]) << ": " << p.error;
    // The error has to stay on one line.
    EXPECT_EQ(p.error.find('\n'), std::string::npos);
  }
}

TEST(SimProgress, TheBarShowsDoneOfAllAndTheTimeLeft) {
  EXPECT_EQ(Progress::Clock(0), "0:00");
  // Fractions of a second are dropped. The hours appear only once there are some: 3723 = 3600 + 2
  // * 60 + 3.
  EXPECT_EQ(Progress::Clock(65.4), "1:05");
  EXPECT_EQ(Progress::Clock(3723), "1:02:03");
  // With nothing done there is no pace to work the time left out from, and the line must still
  // come out.
  EXPECT_NE(Progress::Line(0, 10, 0).find("0/10"), std::string::npos);
  // A quarter done in 30 s: 90 s to go.
  const std::string line = Progress::Line(25, 100, 30);
  EXPECT_NE(line.find("25/100"), std::string::npos) << line;
  EXPECT_NE(line.find("1:30 left"), std::string::npos) << line;
  // Once all is done the line gives the time taken instead of the time left.
  EXPECT_NE(Progress::Line(100, 100, 61).find("1:01 taken"), std::string::npos);
}

TEST(SimChart, AStageWithoutClearsBreaksTheDartsLineButKeepsItsClearRate) {
  // With one play per stage the median and the 90th percentile are both that play's darts. Stage 1
  // has neither, which splits each darts line into stage 0 alone and stages 2 to 3.
  const std::vector<PlayRecord> plays = {
      Play(0, 0, Failure::None, 4, 10), Play(1, 0, Failure::Dark, 2, 5),
      Play(2, 0, Failure::None, 6, 12), Play(3, 0, Failure::None, 8, 14)};
  const std::string svg = BalanceChartSvg({0, 3, 1, 1, 9.0f, 120}, Summarize(plays));
  ASSERT_EQ(svg.rfind("<svg", 0), 0u);
  EXPECT_NE(svg.find("</svg>"), std::string::npos);
  auto count = [&](const std::string& what) {
    size_t n = 0;
    for (size_t at = svg.find(what); at != std::string::npos; at = svg.find(what, at + 1)) ++n;
    return n;
  };
  // Darts p90 and median lines broken at stage 1 (two pieces each), the clear rate whole.
  EXPECT_EQ(count("<polyline"), 5u);
  // Dots: 3 darts medians and 4 clear rates.
  EXPECT_EQ(count("<circle"), 7u);
  // Each stage's interval: a bar and its two caps, and one bar in the legend.
  EXPECT_EQ(count("stroke-opacity=\"0.45\""), 4u * 3 + 1);
  // Stage 1 (no clear of its one play): a bar from 0 % up to 79 %, the upper end for 0 of 1.
  EXPECT_NE(svg.find(R"(<line x1="343.3" y1="157.7" x2="343.3" y2="464.0")"), std::string::npos);
  // Four stages of one run are all in, and no missing count is passed. The chart below plans 8
  // plays for the same 4 and is told that 4 are missing.
  EXPECT_EQ(svg.find("incomplete"), std::string::npos);
  // A stopped run's chart says so in its title.
  EXPECT_NE(BalanceChartSvg({0, 3, 2, 1, 9.0f, 120}, Summarize(plays), 4)
                .find("incomplete, 4 plays missing</text>"),
            std::string::npos);
}

TEST(SimPlan, PlannedCountIsTheSizeOfThePlan) {
  // The plans hold 1, 21 and 500 plays. 600 slices exceed them all, so the count must also be
  // right, at zero, for slices that get nothing.
  for (const SimConfig& config : {SimConfig{0, 0, 1, 1, 9, 120}, SimConfig{2, 8, 3, 5, 9, 120},
                                  SimConfig{0, 49, 10, 1, 9, 120}})
    for (int count : {1, 2, 3, 7, 16, 600})
      for (int k = 1; k <= count; ++k)
        ASSERT_EQ(PlannedCount(config, {k, count}),
                  static_cast<int64_t>(PlanPlays(config, {k, count}).size()))
            << count << " " << k;
}

}  // namespace
}  // namespace app::sim
