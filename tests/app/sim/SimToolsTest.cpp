// The simulator's tools for trusting its numbers: the clear-rate interval and the test of two
// rates, the comparison of two reports, the digest of the assets, the usable CPU count and the
// command lines of resume and compare.
#include <gtest/gtest.h>

#include <fstream>
#include <optional>

#include "../../support/TempDir.h"
#include "app/sim/Chart.h"
#include "app/sim/Compare.h"
#include "app/sim/Provenance.h"
#include "app/sim/SimOptions.h"
#include "app/sim/Stats.h"
#include "app/sim/UsableCpus.h"

namespace app::sim {
namespace {

// Checks the statistics and tools behind the simulator's comparisons against figures worked out
// beforehand. Clear counts become Wilson intervals and p-values, and Holm's procedure decides
// which of several p-values stand. Compare brings these together for two synthetic reports, which
// the helpers Record and Report build without playing anything. The remaining tests write small
// directory trees to check the asset digest and the processor quota lookup, and parse the resume
// and compare command lines.
TEST(SimStats, WilsonIntervalsOfKnownCounts) {
  struct Case {
    int successes, trials;
    std::optional<Interval> expected;
  };
  const Case cases[] = {
      {5, 10, Interval{0.2366, 0.7634}},  // half of ten: 24 % to 76 %
      {0, 10, Interval{0.0, 0.2775}},     // never: still up to 28 %
      {10, 10, Interval{0.7225, 1.0}},    // always: from 72 %
      {1, 1, Interval{0.2065, 1.0}},
      {45, 50, Interval{0.7864, 0.9565}},  // not symmetric around 90 %
      {0, 0, std::nullopt},
  };
  for (const Case& c : cases) {
    const std::optional<Interval> got = WilsonInterval(c.successes, c.trials);
    ASSERT_EQ(got.has_value(), c.expected.has_value()) << c.successes << "/" << c.trials;
    if (!got) continue;
    // The expected bounds are rounded to four decimals, which sets the tolerance.
    EXPECT_NEAR(got->low, c.expected->low, 1e-4) << c.successes << "/" << c.trials;
    EXPECT_NEAR(got->high, c.expected->high, 1e-4) << c.successes << "/" << c.trials;
  }
}

TEST(SimStats, TwoProportionTestOfKnownCounts) {
  struct Case {
    int x1, n1, x2, n2;
    std::optional<double> p;
  };
  // Each row is x1 of n1 against x2 of n2, and p is two-sided. For 7 and 4 of 10 the pooled rate
  // is 0.55 and the standard error 0.222, so z = 0.3 / 0.222 = 1.35 and p = 0.1775. When all plays
  // clear, the standard error is 0 and the result is set to 1 instead of dividing by it. A side
  // without trials has no p at all.
  const Case cases[] = {
      {30, 50, 20, 50, 0.0455},  // pooled 50 %, standard error 10 points: z = 2
      {5, 10, 5, 10, 1.0},
      {10, 10, 10, 10, 1.0},  // no spread at all: nothing to tell apart
      {0, 10, 10, 10, 0.0000077},
      {7, 10, 4, 10, 0.1775},  // 30 points apart on ten runs is not enough
      {3, 0, 1, 4, std::nullopt},
  };
  for (const Case& c : cases) {
    const std::optional<double> p = TwoProportionPValue(c.x1, c.n1, c.x2, c.n2);
    ASSERT_EQ(p.has_value(), c.p.has_value()) << c.x1 << "/" << c.n1;
    if (p) {
      EXPECT_NEAR(*p, *c.p, 1e-4) << c.x1 << "/" << c.n1 << " " << c.x2 << "/" << c.n2;
    }
  }
  // Swapping the sides flips the sign of the difference and must leave p unchanged.
  EXPECT_EQ(TwoProportionPValue(2, 10, 8, 10), TwoProportionPValue(8, 10, 2, 10));
}

// Flags come back in the order of the input, not of the sorted values. The 0.04 would meet its own
// limit of 0.05/1, but it comes after the 0.03 that failed, so it is rejected too; alone, as in
// the second call, it passes.
TEST(SimStats, HolmKeepsOnlyWhatSurvivesTheNumberOfTests) {
  // Sorted: 0.005 <= 0.05/4, 0.01 <= 0.05/3, 0.03 > 0.05/2: stop there.
  EXPECT_EQ(HolmSignificant({0.01, 0.04, 0.03, 0.005}, 0.05),
            (std::vector<bool>{true, false, false, true}));
  EXPECT_EQ(HolmSignificant({0.04}, 0.05), std::vector<bool>{true});
  EXPECT_EQ(HolmSignificant({}, 0.05), std::vector<bool>{});
}

PlayRecord Record(int stage, int run, bool cleared, int darts) {
  PlayRecord r;
  r.stage = stage;
  r.run = run;
  r.cleared = cleared;
  // Dark counts as a real try, so the play stays in the rate's denominator; an Error would drop
  // out of it.
  r.failure = cleared ? Failure::None : Failure::Dark;
  r.darts = darts;
  r.seconds = 10;
  return r;
}

// A report of `runs` plays per stage, stage s clearing clears[s] of them.
ReadBack Report(const std::vector<int>& clears, int runs, const std::string& digest,
                float aimError = 9.0f) {
  ReadBack report;
  // Stages run from 0 to the last index, so clears needs at least one entry.
  report.config = {0, static_cast<int>(clears.size()) - 1, runs, 1, aimError, 120};
  report.provenance = Provenance{"1.0", digest, 70};
  // The first clears[stage] runs are the cleared ones: with 2 of 20, runs 0 and 1 clear and the
  // other 18 end dark.
  for (size_t stage = 0; stage < clears.size(); ++stage)
    for (int run = 0; run < runs; ++run)
      report.records.push_back(
          Record(static_cast<int>(stage), run, run < clears[stage], 5 + static_cast<int>(stage)));
  return report;
}

TEST(SimCompare, ListsBothRatesTheDifferenceAndItsSignificancePerStage) {
  const ReadBack a = Report({20, 20, 10, 15}, 20, "sha256:aaaa");
  ReadBack b = Report({20, 2, 9, 15, 4}, 20, "sha256:bbbb");
  // Another seed does not stop a comparison; the bot's settings are what must agree.
  b.config.seed = 2;
  std::string error;
  const std::optional<Comparison> c = Compare(a, b, error);
  ASSERT_TRUE(c) << error;
  // The list covers the stages of either report, five here, while just the four that both played
  // can be tested.
  ASSERT_EQ(c->stages.size(), 5u);
  EXPECT_EQ(c->tested, 4);
  EXPECT_FALSE(c->stages[0].significant);  // both always clear
  // The difference is B minus A: 2 of 20 less 20 of 20 is 0.1 - 1.0.
  EXPECT_DOUBLE_EQ(*c->stages[1].difference, -0.9);
  EXPECT_TRUE(c->stages[1].significant);
  // The fall gives a z of about 5.7, far beyond even the strictest Holm limit for four tests,
  // 0.05/4.
  EXPECT_TRUE(c->stages[1].significantAll);
  EXPECT_FALSE(c->stages[2].significant);  // 10 and 9 of 20 is noise
  EXPECT_FALSE(c->stages[4].a);            // only B played stage 4
  EXPECT_FALSE(c->stages[4].pValue);

  const std::string text = CompareText(*c, "before", "after");
  EXPECT_NE(text.find("different assets"), std::string::npos) << text;
  EXPECT_NE(text.find("Caution"), std::string::npos) << text;
  EXPECT_NE(text.find("1 of 4 stages differ"), std::string::npos) << text;
  const std::string csv = CompareCsv(*c);
  // The leading newline ties the match to the start of a row. The 0.839 is the lower Wilson bound
  // for 20 of 20.
  EXPECT_NE(csv.find("\n1,20,20,1.000,0.839,1.000,20,2,0.100,"), std::string::npos) << csv;
  const std::string svg = CompareChartSvg(*c, "before", "after & more");
  // A bare ampersand in a label would make the SVG invalid XML.
  EXPECT_NE(svg.find("after &amp; more"), std::string::npos);
  EXPECT_NE(svg.find("<rect x="), std::string::npos);  // the significant stage's band
}

TEST(SimCompare, NamesWhatDiffersAndRefusesAnotherBot) {
  std::string error;
  const ReadBack a = Report({3}, 4, "sha256:aaaa");
  ReadBack sameGame = Report({2}, 4, "sha256:aaaa");
  sameGame.config.seed = 5;
  std::optional<Comparison> c = Compare(a, sameGame, error);
  ASSERT_TRUE(c);
  const std::string text = CompareText(*c, "a", "b");
  EXPECT_NE(text.find("same version and the same assets"), std::string::npos) << text;
  EXPECT_EQ(text.find("different"), std::string::npos) << text;

  ReadBack newer = Report({2}, 4, "sha256:aaaa");
  newer.provenance->version = "1.1";
  // The records themselves are left whole, so the notice has to come from this field.
  newer.missing = 3;
  c = Compare(a, newer, error);
  ASSERT_TRUE(c);
  EXPECT_NE(CompareText(*c, "a", "b").find("different versions: 1.0 and 1.1"), std::string::npos);
  EXPECT_NE(CompareText(*c, "a", "b").find("B is incomplete"), std::string::npos);

  // One report differs in aim error, 30 against 9, and the other in give-up time, 60 against 120.
  // Either changes how well the bot plays, so a difference in clear rates would say nothing about
  // the game.
  for (ReadBack other : {Report({3}, 4, "sha256:aaaa", 30.0f), [] {
                           ReadBack r = Report({3}, 4, "sha256:aaaa");
                           r.config.giveUpSeconds = 60;
                           return r;
                         }()}) {
    EXPECT_FALSE(Compare(a, other, error));
    EXPECT_NE(error.find("different bots"), std::string::npos) << error;
  }
}

TEST(SimProvenance, TheDigestFollowsEveryFilesNameAndBytes) {
  testsupport::TempDir dir;
  auto write = [](const std::filesystem::path& file, const std::string& text) {
    // An ofstream does not create missing directories, so they have to exist first.
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
  };
  write(dir / "a" / "scene.json", "{\"dark\": 1}");
  write(dir / "a" / "templates" / "t.json", "{}");
  write(dir / "b" / "templates" / "t.json", "{}");  // written in another order
  write(dir / "b" / "scene.json", "{\"dark\": 1}");
  write(dir / "c" / "scene.json", "{\"dark\": 2}");
  write(dir / "c" / "templates" / "t.json", "{}");
  write(dir / "d" / "scene.json", "{\"dark\": 1}");
  write(dir / "d" / "templates" / "u.json", "{}");
  std::string error;
  auto digest = [&](const char* name) {
    // EXPECT and not ASSERT, because ASSERT returns without a value and this lambda returns a
    // string.
    const std::optional<Provenance> p = ProvenanceOf(dir / name, error);
    EXPECT_TRUE(p) << error;
    return p ? p->assetDigest : std::string();
  };
  const std::string a = digest("a");
  EXPECT_EQ(a.rfind("sha256:", 0), 0u);
  // The prefix has 7 characters, and SHA-256's 32 bytes take 64 hex digits.
  EXPECT_EQ(a.size(), 7u + 64);
  // Equal digests under different roots mean that file names count relative to the given directory
  // and that the order of writing plays no part.
  EXPECT_EQ(digest("b"), a);
  EXPECT_NE(digest("c"), a);  // one byte changed
  EXPECT_NE(digest("d"), a);  // one file renamed
  EXPECT_EQ(ProvenanceOf(dir / "a", error)->assetFiles, 2u);
  // A directory that does not exist still yields a result, with no files counted.
  EXPECT_EQ(ProvenanceOf(dir / "missing", error)->assetFiles, 0u);
  EXPECT_FALSE(ProgramVersion().empty());
}

TEST(SimCpus, ACpuMaxQuotaRoundsUpToWholeProcessors) {
  // The text is a quota and a period: 150000 / 100000 is 1.5 processors and rounds up to 2, and
  // half a processor still counts as 1. No quota, an unreadable one or a period of 0 gives no
  // limit.
  const std::pair<const char*, std::optional<int>> cases[] = {
      {"max 100000\n", std::nullopt},
      {"200000 100000\n", 2},
      {"150000 100000", 2},
      {"50000 100000", 1},
      {"", std::nullopt},
      {"lots 100000", std::nullopt},
      {"100000 0", std::nullopt},
  };
  for (const auto& [text, cpus] : cases) EXPECT_EQ(CpuMaxLimit(text), cpus) << text;
}

TEST(SimCpus, TheTightestQuotaOnTheWayToTheRootCounts) {
  testsupport::TempDir root;
  auto limit = [&](const std::string& group, const std::string& text) {
    std::filesystem::create_directories(root / group);
    std::ofstream(root / group / "cpu.max") << text;
  };
  limit("job", "300000 100000\n");
  limit("job/step", "max 100000\n");
  limit("job/step/task", "600000 100000\n");
  limit("free", "max 100000\n");
  // Going up from the task, the quotas are 6, none and 3 processors, and the smallest applies. The
  // group's own file alone would allow twice as many.
  EXPECT_EQ(CgroupCpuLimit("0::/job/step/task\n", root.Path()), 3);
  // The line starting with 0:: names the group to use, wherever it stands; the step's own "max"
  // leaves its parent's limit of 3 in force.
  EXPECT_EQ(CgroupCpuLimit("12:cpu:/x\n0::/job/step\n", root.Path()), 3);
  EXPECT_EQ(CgroupCpuLimit("0::/free\n", root.Path()), std::nullopt);
  EXPECT_EQ(CgroupCpuLimit("0::/\n", root.Path()), std::nullopt);
  EXPECT_EQ(CgroupCpuLimit("4:cpu:/job\n", root.Path()), std::nullopt);  // no unified line
  // This asks the real machine, so a lower bound is all that can be expected.
  EXPECT_GE(UsableCpus(), 1);
}

TEST(SimOptions, ResumeTakesOnlyJobsAndCompareTakesTwoReports) {
  SimParse p = ParseSimOptions({"--resume", "stopped", "--jobs", "3"});
  ASSERT_EQ(p.error, "");
  EXPECT_EQ(p.options.mode, SimMode::Resume);
  EXPECT_EQ(p.options.resumeDir, "stopped");
  EXPECT_EQ(p.options.jobs, 3);
  p = ParseSimOptions({"compare", "a", "b", "--out", "c"});
  ASSERT_EQ(p.error, "");
  EXPECT_EQ(p.options.mode, SimMode::Compare);
  EXPECT_EQ(p.options.compareDirs, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(p.options.outDir, "c");
  EXPECT_EQ(ParseSimOptions({"compare", "a", "b"}).options.outDir, "comparison");

  // Flags such as --runs and --seed would change which plays belong to the stopped run, so they
  // are refused next to --resume; --jobs changes just how the work is spread.
  const std::vector<std::pair<std::vector<std::string>, std::string>> bad = {
      {{"--resume", "stopped", "--runs", "4"}, "--runs cannot go with --resume"},
      {{"--resume", "stopped", "--seed", "2"}, "--seed cannot go with --resume"},
      {{"--resume", ""}, "--resume needs"},
      {{"compare", "a"}, "two report directories"},
      {{"compare", "a", "b", "c"}, "two report directories"},
      {{"compare", "a", "b", "--jobs", "2"}, "--jobs"},
  };
  for (const auto& [args, says] : bad)
    EXPECT_NE(ParseSimOptions(args).error.find(says), std::string::npos)
        << ParseSimOptions(args).error;
}

}  // namespace
}  // namespace app::sim
