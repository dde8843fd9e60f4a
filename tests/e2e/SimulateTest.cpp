// The balance simulator run as the real program: its argument errors, a small run's report, the
// same numbers whatever the job count and however the plays are sliced into shards and merged,
// a merge that refuses what does not fit, plays that cannot be played, the worker count under
// an affinity mask, a stopped run resumed, and two reports compared.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/sim/Play.h"
#include "app/sim/UsableCpus.h"
#include "support/RunProgram.h"
#include "support/TempDir.h"

// Runs the simulator as a child process and judges it by its exit code, its standard error and the
// report files it leaves in a TempDir of the test's own. RunPopfield serves where the test needs
// just the finished result; Background serves where a run has to be signalled midway, with its
// error file, its journal or /proc polled to find the moment. Reports come from real runs, or from
// WriteSlice and Row where a merge needs a certain defect. Stopped, killed, sharded and serial
// runs are held byte for byte to the report of one undisturbed run.
extern char** environ;

namespace {

namespace fs = std::filesystem;
using testsupport::Lines;
using testsupport::ReadWholeFile;
using testsupport::RunPopfield;

// The tests compare these files byte for byte between runs with different job counts, shards and
// interruptions, so nothing that differs between such runs, such as the worker count or the time
// taken, may be written into them.
const char* const kReportFiles[] = {"stages.csv", "summary.json", "plays.csv", "balance.svg"};

// A small run, short give-up time, so that a bot that cannot finish does not hold the test up.
std::vector<std::string> SmallRun(const fs::path& out, std::vector<std::string> more = {}) {
  // Three stages of two runs make 6 plays, and the counts expected by the callers rest on that: 7
  // lines in plays.csv and 4 in stages.csv, headers included. A change of stages or runs here has
  // to be followed there.
  std::vector<std::string> args = {"simulate", "--stages",  "0-2", "--runs", "2",         "--seed",
                                   "3",        "--give-up", "60",  "--out",  out.string()};
  args.insert(args.end(), more.begin(), more.end());
  return args;
}

TEST(Simulate, BadArgumentsGiveOneLineAndExitCode2) {
  testsupport::TempDir dir;
  // Each entry breaks one rule: missing flags, a range that runs backwards, words for numbers, a
  // negative job count, a shard index above its count, a flag of the game itself, and a merge
  // given no folder or one that does not exist.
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
    // Scripts can rely on this form: the complaint is a single line on standard error, and
    // standard output stays empty because it is kept for output that was asked for, such as the
    // help text below.
    EXPECT_EQ(Lines(result.err).size(), 1u) << result.err;
    EXPECT_TRUE(result.out.empty()) << result.out;
  }
  const auto help = RunPopfield({"simulate", "--help"});
  EXPECT_EQ(help.exitCode, 0);
  for (const char* flag : {"--stages", "--runs", "--seed", "--jobs", "--out", "--aim-error",
                           "--shard", "--resume", "merge", "compare"})
    EXPECT_NE(help.out.find(flag), std::string::npos) << flag;
}

TEST(Simulate, TheSameReportWhateverTheJobCountAndTheShards) {
  testsupport::TempDir dir;
  // Side by side, as the runs do not depend on each other.
  auto run = [](std::vector<std::string> args) {
    // The launch policy forces a thread at once; the default could put the run off until get().
    // The arguments are copied into the lambda because the parameter is gone by the time the
    // thread reads it. Should an ASSERT return early, the futures' destructors still wait for
    // their runs, and `dir`, declared before them, is removed after that.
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
  // A row opens with the stage and its number of plays. The comma at the end of the pattern
  // matters: without it a count of 20 would match too.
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
    // The serial run and the merged shards must equal the two-sided default run in every byte,
    // summary.json included, so a merged summary may not show that it came from slices.
    EXPECT_EQ(ReadWholeFile(dir / "serial" / file), whole) << file;
    EXPECT_EQ(ReadWholeFile(dir / "merged" / file), whole) << file;
  }
  // Each slice alone holds only its own plays.
  EXPECT_EQ(Lines(ReadWholeFile(dir / "shard1" / "plays.csv")).size(), 4u);
}

// Two slices of a one-stage, two-run simulation, written by hand.
struct Made {
  // The defaults describe slices that fit together; a test overrides one field by name to make a
  // slice that differs in that respect alone.
  std::string digest = "sha256:0a1b";
  std::string version = "unversioned";
  int missing = 0;
};
void WriteSlice(const fs::path& dir, int index, int count, int seed, const std::string& rows,
                const Made& made = {}) {
  // The rows go in unchecked, so that a test can write wrong ones. Stage 0 with two runs makes two
  // plays, one for each of two shards. The aim error of 9 and the 120 seconds are the values Row
  // plans its plays with, so the two places must change together. Both streams are temporaries,
  // closed at the end of their statement, which leaves the files complete before the program reads
  // them.
  fs::create_directories(dir);
  std::ofstream(dir / "summary.json")
      << R"({"config": {"firstStage": 0, "lastStage": 0, "runs": 2, "seed": )" << seed
      << R"(, "aimError": 9.0, "giveUpSeconds": 120.0}, "shard": {"index": )" << index
      << R"(, "count": )" << count << R"(}, "provenance": {"version": ")" << made.version
      << R"(", "assetDigest": ")" << made.digest << R"(", "assetFiles": 70}, "missingPlays": )"
      << made.missing << "}";
  std::ofstream(dir / "plays.csv")
      << "stage,run,game_seed,bot_seed,cleared,failure,darts,seconds,longest_combo,sub_stage,"
         "message\n"
      << rows;
}

// A row of plays.csv for stage 0, run `run` of a simulation seeded with `seed`: its seeds, then
// `rest` (cleared, failure, darts, seconds, longest combo, sub-stage, message).
std::string Row(uint64_t seed, int run, const std::string& rest) {
  // The seeds have to be the ones the simulator would plan itself: a row whose seeds do not follow
  // from the simulation's seed is refused, and the test would then see that complaint in place of
  // the one it wants.
  const app::sim::PlaySpec spec = app::sim::MakePlaySpec(seed, 0, run, 9.0f, 120);
  return "0," + std::to_string(run) + "," + std::to_string(spec.gameSeed) + "," +
         std::to_string(spec.botSeed) + "," + rest + "\n";
}

TEST(Simulate, MergeRefusesSlicesThatDoNotMakeOneWhole) {
  testsupport::TempDir dir;
  // The seven fields after the seeds read: cleared, no failure, 5 darts, 14.5 seconds, a longest
  // combo of 3, sub-stage 1 and an empty message, which is why the text ends in a comma.
  const std::string run0 = Row(1, 0, "1,,5,14.500,3,1,");
  const std::string run1 = Row(1, 1, "0,dark,2,6.000,1,0,");
  // "a" and "b" are the two halves that fit. Apart from "a-again", a plain copy of the first, the
  // folders below stand in for "b" with one thing wrong; "wrong-rows", for example, claims shard 2
  // but holds run 0, which belongs to shard 1.
  WriteSlice(dir / "a", 1, 2, 1, run0);
  WriteSlice(dir / "b", 2, 2, 1, run1);
  WriteSlice(dir / "a-again", 1, 2, 1, run0);
  WriteSlice(dir / "other-seed", 2, 2, 9, Row(9, 1, "0,dark,2,6.000,1,0,"));
  WriteSlice(dir / "wrong-rows", 2, 2, 1, run0);
  WriteSlice(dir / "damaged", 2, 2, 1, Row(1, 1, "0,dark,two,6.000,1,0,"));
  WriteSlice(dir / "other-assets", 2, 2, 1, run1, {.digest = "sha256:99ff"});
  WriteSlice(dir / "other-version", 2, 2, 1, run1, {.version = "2.0"});
  WriteSlice(dir / "stopped", 2, 2, 1, "", {.missing = 1});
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
      {{"a", "other-assets"}, "other assets"},
      {{"a", "other-version"}, "version 2.0"},
      {{"a", "stopped"}, "--resume"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"simulate", "merge", "--out", out};
    for (const std::string& d : c.dirs) args.push_back((dir / d).string());
    const auto result = RunPopfield(args);
    EXPECT_EQ(result.exitCode, 2) << c.says;
    ASSERT_EQ(Lines(result.err).size(), 1u) << result.err;
    EXPECT_NE(result.err.find(c.says), std::string::npos) << result.err;
    // A refused merge must not even create its output folder. The cases share one `out`, so a
    // folder left by one would also fail the cases after it and mix with the good merge at the
    // end.
    EXPECT_FALSE(fs::exists(dir / "out"));
  }
  // The slices are named in reverse, second before first, as their order on the command line must
  // not matter.
  const auto good =
      RunPopfield({"simulate", "merge", "--out", out, (dir / "b").string(), (dir / "a").string()});
  ASSERT_EQ(good.exitCode, 0) << good.err;
  const auto summary = nlohmann::json::parse(ReadWholeFile(dir / "out" / "summary.json"));
  EXPECT_FALSE(summary.contains("shard"));
  // Run 0 cleared the stage and run 1 failed in the dark, so one clear in two plays gives 0.5.
  EXPECT_EQ(summary["stages"][0]["clearRate"], 0.5);
  EXPECT_EQ(summary["stages"][0]["failures"]["dark"], 1);
}

TEST(Simulate, PlaysThatCannotBePlayedAreReportedAndTheExitCodeIs1) {
  testsupport::TempDir dir;
  // The assets are pointed at a folder that was never made. The arguments are in order, so this is
  // not exit code 2: the run goes through its plays, writes its report with a row for each failed
  // one, and ends with 1.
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
  // With both plays in error there is nothing to take a rate of, and the report says null. A 0
  // would read as a stage that nobody can clear.
  EXPECT_EQ(summary["stages"][0]["clearRate"], nullptr);
}

}  // namespace

namespace {

// A copy of the game's assets to edit.
fs::path CopyOfAssets(const fs::path& where) {
  // The macro is the asset folder fixed when the test was built; the environment variable of the
  // same name is what the tests use to send the program elsewhere. Edits go to a copy because the
  // other tests run on the original folder.
  fs::copy(POPFIELD_ASSET_DIR, where, fs::copy_options::recursive);
  return where;
}

TEST(Simulate, MergeRefusesASlicePlayedOnEditedAssets) {
  testsupport::TempDir dir;
  const fs::path edited = CopyOfAssets(dir / "edited");
  // A designer's edit between two slices: the numbers would change and the merge hide it.
  std::ofstream(edited / "scene.json", std::ios::app) << "\n";
  // Both slices share seed, stages and runs and have to succeed on their own, so the assets are
  // the one thing left for the merge to object to. A newline at the end of a JSON file changes no
  // value in it, yet it must change the digest: the bytes count, not their meaning.
  const auto first = RunPopfield({"simulate", "--stages", "0", "--runs", "2", "--shard", "1/2",
                                  "--out", (dir / "s1").string()},
                                 {"POPFIELD_ASSET_DIR=" + std::string(POPFIELD_ASSET_DIR)});
  const auto second = RunPopfield({"simulate", "--stages", "0", "--runs", "2", "--shard", "2/2",
                                   "--out", (dir / "s2").string()},
                                  {"POPFIELD_ASSET_DIR=" + edited.string()});
  ASSERT_EQ(first.exitCode, 0) << first.err;
  ASSERT_EQ(second.exitCode, 0) << second.err;
  const auto merged = RunPopfield({"simulate", "merge", (dir / "s1").string(),
                                   (dir / "s2").string(), "--out", (dir / "m").string()});
  EXPECT_EQ(merged.exitCode, 2);
  EXPECT_NE(merged.err.find("other assets"), std::string::npos) << merged.err;
  EXPECT_FALSE(fs::exists(dir / "m" / "summary.json"));
  const auto s1 = nlohmann::json::parse(ReadWholeFile(dir / "s1" / "summary.json"));
  EXPECT_EQ(s1["provenance"]["assetDigest"].get<std::string>().rfind("sha256:", 0), 0u);
  EXPECT_GT(s1["provenance"]["assetFiles"], 10);
}

// The first two CPUs this test may run on, as taskset names them.
std::vector<std::string> TwoAllowedCpus() {
  // The numbers are taken from the mask because a container may allow, say, CPUs 4 and 6 but not 0
  // and 1; the result is then "4" and "6". When the mask cannot be read or holds a single CPU,
  // fewer than two entries come back and the caller skips its test.
  cpu_set_t set;
  CPU_ZERO(&set);
  std::vector<std::string> cpus;
  if (sched_getaffinity(0, sizeof set, &set) != 0) return cpus;
  for (int cpu = 0; cpu < CPU_SETSIZE && cpus.size() < 2; ++cpu)
    if (CPU_ISSET(cpu, &set)) cpus.push_back(std::to_string(cpu));
  return cpus;
}

TEST(Simulate, JobsDefaultToTheCpusTheAffinityMaskAllows) {
  const std::vector<std::string> two = TwoAllowedCpus();
  // Under a cgroup quota of less than two CPUs, one worker would be right.
  if (two.size() < 2 || app::sim::UsableCpus() < 2) GTEST_SKIP() << "needs two CPUs to pin to";
  testsupport::TempDir dir;
  const std::string pair = two[0] + "," + two[1];
  // With CPUs 4 and 6 the cases are "4,6", expecting two workers, and "6", expecting one. The
  // machine's full CPU count would give the same answer in both.
  const std::pair<std::string, std::string> cases[] = {{pair, "on 2 workers"},
                                                       {two[1], "on 1 worker"}};
  for (const auto& [cpus, says] : cases) {
    // RunPopfield puts its environment entries before the program: the pinning goes there.
    const auto result = RunPopfield(
        {"simulate", "--stages", "0-1", "--runs", "2", "--out", (dir / ("on-" + cpus)).string()},
        {"taskset -c " + cpus});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_NE(result.err.find(says), std::string::npos) << cpus << ": " << result.err;
  }
  // Asked for, the count is what was asked.
  const auto asked = RunPopfield({"simulate", "--stages", "0", "--runs", "1", "--jobs", "3",
                                  "--out", (dir / "asked").string()},
                                 {"taskset -c " + pair});
  // Three workers on two CPUs: a count given with --jobs is not cut down to the mask.
  EXPECT_NE(asked.err.find("on 3 workers"), std::string::npos) << asked.err;
}

// The simulator started in the background, its standard error in a file.
class Background {
 public:
  // `env`: "NAME=value" entries added to this process's environment.
  Background(const std::vector<std::string>& args, const fs::path& errFile,
             const std::vector<std::string>& env = {}) {
    // The caller's entries come before the inherited ones, so that where a name occurs twice a
    // lookup that stops at the first match, as glibc's getenv does, finds the caller's value.
    std::vector<std::string> environment = env;
    for (char** e = environ; *e; ++e) environment.emplace_back(*e);
    std::vector<char*> envp;
    // The pointers are taken once the vector of strings is complete. A short string keeps its
    // characters inside itself, so growing the vector afterwards would move them and leave the
    // pointers dangling. The arguments below follow the same order.
    for (std::string& e : environment) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<std::string> all = {POPFIELD_BINARY};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    // Standard input and output go to /dev/null; standard error goes to a file that the tests read
    // while the run is still going. The program is spawned directly, with no shell between, so
    // pid_ is the simulator itself and a signal reaches it.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
  }
  ~Background() {
    // Covers a test that leaves early through a failed ASSERT. The child is killed and also waited
    // for, so that no zombie stays and the simulator no longer writes into the temporary folder
    // when that is removed.
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      Wait();
    }
  }
  bool Started() const { return pid_ > 0; }
  // Call it after Started() has said true and before Wait(): pid_ is -1 outside that span, and
  // kill() takes -1 as every process the caller may signal.
  void Signal(int signal) { ::kill(pid_, signal); }
  // Gives the exit code, or 128 plus the signal's number as a shell does: death by SIGKILL (9)
  // gives 137. A program that itself exits with 143 and one that SIGTERM (15) ended look the same
  // here. Afterwards pid_ is -1, so the destructor does not signal a number the system may have
  // handed to another process.
  int Wait() {
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

 private:
  pid_t pid_ = -1;
};

TEST(Simulate, AStoppedRunKeepsItsPlaysAndResumesToTheUninterruptedReport) {
  testsupport::TempDir dir;
  const std::vector<std::string> run = {"simulate", "--stages", "0-4",       "--runs", "2",
                                        "--seed",   "5",        "--give-up", "60"};
  auto with = [&](std::vector<std::string> more) {
    std::vector<std::string> args = run;
    args.insert(args.end(), more.begin(), more.end());
    return args;
  };
  // A shared future, because the loop below asks for the result once per signal and a plain future
  // gives it up only once.
  const std::shared_future<testsupport::ProgramResult> whole =
      std::async(std::launch::async, [&] {
        return RunPopfield(with({"--out", (dir / "whole").string()}));
      }).share();
  // The codes are 128 plus the signal: 15 for SIGTERM gives 143, 2 for SIGINT gives 130. The code
  // alone would not tell a tidy stop from a plain death by the signal; the --resume hint and the
  // summary checked below do.
  for (const auto& [signal, code] : {std::pair{SIGTERM, 143}, std::pair{SIGINT, 130}}) {
    const fs::path out = dir / ("stopped-" + std::to_string(signal));
    const fs::path err = dir / ("err-" + std::to_string(signal));
    {
      // One play at a time, stopped once the first has finished.
      Background sim(with({"--jobs", "1", "--out", out.string()}), err);
      ASSERT_TRUE(sim.Started());
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
      // Five stages of two runs are 10 plays. If the text never shows, the signal is sent at the
      // deadline all the same, and the checks below then report what the run had done.
      while (ReadWholeFile(err).find(" 1/10 ") == std::string::npos &&
             std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      sim.Signal(signal);
      EXPECT_EQ(sim.Wait(), code) << ReadWholeFile(err);
    }
    EXPECT_NE(ReadWholeFile(err).find("--resume " + out.string()), std::string::npos)
        << ReadWholeFile(err);
    const auto stopped = nlohmann::json::parse(ReadWholeFile(out / "summary.json"));
    EXPECT_EQ(stopped["complete"], false);
    const int missing = stopped["missingPlays"].get<int>();
    // The header is not a play. How many plays finish before the signal takes effect differs from
    // run to run, so the test asks for at least one, and that kept and missing add up to 10.
    const int kept = static_cast<int>(Lines(ReadWholeFile(out / "plays.csv")).size()) - 1;
    EXPECT_GE(kept, 1);
    EXPECT_EQ(kept + missing, 10);
    EXPECT_EQ(stopped["plays"], kept);

    // Assets edited since: the stopped plays and new ones would be of two games.
    const fs::path edited = CopyOfAssets(dir / ("edited-" + std::to_string(signal)));
    std::ofstream(edited / "settings.json", std::ios::app) << " ";
    // The refusal also has to leave the folder as it was: the same folder is resumed right after
    // this with the original assets.
    const auto refused = RunPopfield({"simulate", "--resume", out.string()},
                                     {"POPFIELD_ASSET_DIR=" + edited.string()});
    EXPECT_EQ(refused.exitCode, 2);
    EXPECT_NE(refused.err.find("resuming would mix"), std::string::npos) << refused.err;

    // The stopped run had one worker and this one has four; the job count is not part of what a
    // resumed run must share with the first.
    const auto resumed = RunPopfield({"simulate", "--resume", out.string(), "--jobs", "4"});
    ASSERT_EQ(resumed.exitCode, 0) << resumed.err;
    // Only what was missing is played.
    EXPECT_NE(resumed.err.find(std::to_string(missing) + " plays on 4 workers (" +
                               std::to_string(kept) + " kept from before)"),
              std::string::npos)
        << resumed.err;
    ASSERT_EQ(whole.get().exitCode, 0) << whole.get().err;
    for (const char* file : kReportFiles)
      EXPECT_EQ(ReadWholeFile(out / file), ReadWholeFile(dir / "whole" / file)) << file;
  }
}

TEST(Simulate, CompareListsTwoReportsAndRefusesAnotherBot) {
  testsupport::TempDir dir;
  auto a = std::async(std::launch::async, [&] { return RunPopfield(SmallRun(dir / "a")); });
  // The seed is 4 here against 3 in the other report, with stages, runs and give-up time alike.
  // Two seeds may be compared; two aim errors, as tried at the end of this test, may not, since
  // the difference could then come from the bot and not from the game.
  const auto b = RunPopfield({"simulate", "--stages", "0-2", "--runs", "2", "--seed", "4",
                              "--give-up", "60", "--out", (dir / "b").string()});
  ASSERT_EQ(a.get().exitCode, 0);
  ASSERT_EQ(b.exitCode, 0) << b.err;
  const auto c = RunPopfield({"simulate", "compare", (dir / "a").string(), (dir / "b").string(),
                              "--out", (dir / "c").string()});
  ASSERT_EQ(c.exitCode, 0) << c.err;
  EXPECT_NE(c.out.find("same version and the same assets"), std::string::npos) << c.out;
  EXPECT_NE(c.out.find("Caution"), std::string::npos) << c.out;
  const std::vector<std::string> csv = Lines(ReadWholeFile(dir / "c" / "compare.csv"));
  ASSERT_EQ(csv.size(), 4u);
  EXPECT_EQ(csv[1].rfind("0,2,", 0), 0u) << csv[1];
  EXPECT_NE(ReadWholeFile(dir / "c" / "compare.svg").find("<polyline"), std::string::npos);
  // The text file is the same report as the one printed, byte for byte.
  EXPECT_EQ(ReadWholeFile(dir / "c" / "compare.txt"), c.out);

  const auto careless = RunPopfield(SmallRun(dir / "careless", {"--aim-error", "60"}));
  ASSERT_EQ(careless.exitCode, 0) << careless.err;
  const auto refused = RunPopfield({"simulate", "compare", (dir / "a").string(),
                                    (dir / "careless").string(), "--out", (dir / "d").string()});
  EXPECT_EQ(refused.exitCode, 2);
  EXPECT_EQ(Lines(refused.err).size(), 1u) << refused.err;
  EXPECT_NE(refused.err.find("different bots"), std::string::npos) << refused.err;
}

// Processes (zombies left out) whose command line holds `text`, its arguments joined by spaces.
std::vector<pid_t> LiveProcessesWith(const std::string& text) {
  std::vector<pid_t> found;
  std::error_code ec;
  // The error code keeps an unreadable /proc from throwing as the loop opens it. Entries whose
  // names are not all digits are not processes and are passed over.
  for (const fs::directory_entry& entry : fs::directory_iterator("/proc", ec)) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::string command = ReadWholeFile(entry.path() / "cmdline");
    // The kernel parts the arguments with NUL characters. Turned into spaces, they let a search
    // for "--data-dir /tmp/x" match a flag and its value, which are two arguments.
    std::replace(command.begin(), command.end(), '\0', ' ');
    if (command.find(text) == std::string::npos) continue;
    const std::string stat = ReadWholeFile(entry.path() / "stat");
    // The line reads "pid (name) state ...", and the name may itself hold brackets and spaces, so
    // the last ") " is the one before the state. In "12 (a) b) S 1" that finds S, where the first
    // would find b. Z is a zombie and X a dead process; a process that went away meanwhile and
    // left no text is passed over as well.
    const size_t close = stat.rfind(") ");
    if (close == std::string::npos || stat[close + 2] == 'Z' || stat[close + 2] == 'X') continue;
    found.push_back(std::stoi(name));
  }
  return found;
}

// Waits, up to `limit`, for `done`; what `done` says at the end.
// True as soon as `done` holds (asked once per turn, so a state that comes and goes is not
// asked twice with two answers), false when the limit passes first.
bool WaitFor(const std::function<bool()>& done, std::chrono::seconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    // The condition is asked before the clock, so it is tried at least once whatever the limit. It
    // may have effects of its own: KillingTheRunEndsItsWorkers stops a process inside it, which is
    // one more reason not to ask again after a true.
    if (done()) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

// No process names `text` for a whole second: a worker the run was starting as it was killed
// comes up after it, finds its parent gone and ends by itself, which takes a moment under the
// sanitizers.
bool NoneLeftWith(const std::string& text) {
  const auto none = [&] { return LiveProcessesWith(text).empty(); };
  // A hundred quiet looks 10 ms apart make the second. If a process turns up at look 40, the inner
  // loop ends, the outer one waits for it to go and the count starts again from 0. The answer is
  // false when matching processes stay for 30 seconds on end.
  for (int settled = 0; settled < 100;) {
    if (!WaitFor(none, std::chrono::seconds(30))) return false;
    settled = 0;
    while (settled < 100 && none()) {
      ++settled;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  return true;
}

bool EmptyFolder(const fs::path& dir) {
  // On an error, such as a folder that does not exist, the answer is false and nothing is thrown.
  std::error_code ec;
  return fs::is_empty(dir, ec);
}

std::string Listing(const fs::path& dir) {
  std::string names;
  std::error_code ec;
  for (const fs::directory_entry& e : fs::recursive_directory_iterator(dir, ec))
    names += e.path().string() + " ";
  return names;
}

TEST(Simulate, AKilledRunKeepsItsFinishedPlaysAndResumesToTheUninterruptedReport) {
  testsupport::TempDir dir;
  const std::vector<std::string> run = {"simulate", "--stages", "0-4",       "--runs", "2",
                                        "--seed",   "5",        "--give-up", "60"};
  auto with = [&](std::vector<std::string> more) {
    std::vector<std::string> args = run;
    args.insert(args.end(), more.begin(), more.end());
    return args;
  };
  // A plain future is enough here, as its result is fetched once, near the end.
  auto whole = std::async(std::launch::async, [&] {
    return RunPopfield(with({"--out", (dir / "whole").string()}));
  });
  // The run's temporary folders go where this test can see them.
  const fs::path tmp = dir / "tmp";
  fs::create_directories(tmp);
  const std::string tmpEnv = "TMPDIR=" + tmp.string();
  const fs::path out = dir / "killed";
  const fs::path journal = out / "journal.jsonl";
  const fs::path err = dir / "err";
  {
    Background sim(with({"--jobs", "2", "--out", out.string()}), err, {tmpEnv});
    ASSERT_TRUE(sim.Started());
    // Killed once some plays have finished: the journal has two, or the progress says so.
    WaitFor(
        [&] {
          // Either sign will do, since the journal and the progress line are written separately
          // and the poll may see one before the other.
          return Lines(ReadWholeFile(journal)).size() >= 2 ||
                 ReadWholeFile(err).find(" 2/10 ") != std::string::npos;
        },
        std::chrono::seconds(120));
    sim.Signal(SIGKILL);
    // SIGKILL cannot be caught, so unlike the stopped run above this one has no chance to write a
    // summary or tidy up. The journal, with a line for each finished play, is what the resumed run
    // has to go on.
    EXPECT_EQ(sim.Wait(), 128 + SIGKILL);
  }
  // Its workers end with it.
  EXPECT_TRUE(NoneLeftWith("--data-dir " + tmp.string()));
  // Counted once the run and its workers are gone, so the number can no longer grow, and before
  // the cut-off line is added, which must not count as a play.
  const int journaled = static_cast<int>(Lines(ReadWholeFile(journal)).size());
  EXPECT_GE(journaled, 2) << ReadWholeFile(err);
  // A line cut off as the run was killed while writing it.
  std::ofstream(journal, std::ios::app) << R"({"stage":4,"run":1,"gameSe)";

  // With 3 plays in the journal the program should say "7 plays on 3 workers (3 kept from
  // before)". Had the cut-off line been taken for a play, or had it made the whole journal
  // unreadable, the numbers would differ.
  const auto resumed = RunPopfield({"simulate", "--resume", out.string(), "--jobs", "3"}, {tmpEnv});
  ASSERT_EQ(resumed.exitCode, 0) << resumed.err;
  // Only what the journal lacks is played.
  EXPECT_NE(resumed.err.find(std::to_string(10 - journaled) + " plays on 3 workers (" +
                             std::to_string(journaled) + " kept from before)"),
            std::string::npos)
      << resumed.err;
  ASSERT_EQ(whole.get().exitCode, 0);
  for (const char* file : kReportFiles)
    EXPECT_EQ(ReadWholeFile(out / file), ReadWholeFile(dir / "whole" / file)) << file;
  // Once the full report is written the journal has served its purpose; left behind, it would hold
  // the same plays a second time.
  EXPECT_FALSE(fs::exists(journal));
  // Nothing of either run is left in the temporary folder.
  EXPECT_TRUE(WaitFor([&] { return EmptyFolder(tmp); }, std::chrono::seconds(30))) << Listing(tmp);
}

TEST(Simulate, KillingTheRunEndsItsWorkers) {
  testsupport::TempDir dir;
  const fs::path tmp = dir / "tmp";
  fs::create_directories(tmp);
  // Workers carry a data folder below this test's own TMPDIR on their command line, so the text
  // tells them from workers of other tests running at the same time.
  const std::string marker = "--data-dir " + tmp.string();
  std::vector<pid_t> held;
  {
    Background sim({"simulate", "--stages", "0-9", "--runs", "2", "--jobs", "2", "--out",
                    (dir / "out").string()},
                   dir / "err", {"TMPDIR=" + tmp.string()});
    ASSERT_TRUE(sim.Started());
    // A worker held still in the middle of its play (its data folder has the game's files in
    // it), so that it cannot end by finishing.
    WaitFor(
        [&] {
          // The worker is stopped first and looked at afterwards, so what is seen stays true. One
          // that is not yet playing is let go on and looked at again in a later turn; the one
          // chosen stays stopped when the function returns.
          for (pid_t pid : LiveProcessesWith(marker)) {
            ::kill(pid, SIGSTOP);
            std::string command = ReadWholeFile("/proc/" + std::to_string(pid) + "/cmdline");
            std::vector<std::string> args;
            // Takes the arguments apart at their NULs. In "a\0b\0" the starts are 0 and 2, and the
            // next, 4, is the length and ends the loop; this counts on the last argument having
            // its NUL too, as /proc gives it.
            for (size_t at = 0; at < command.size(); at = command.find('\0', at) + 1)
              args.emplace_back(command.c_str() + at);
            const auto flag = std::find(args.begin(), args.end(), "--data-dir");
            bool playing = false;
            std::error_code ec;
            if (flag != args.end() && flag + 1 != args.end())
              for (const fs::directory_entry& e : fs::directory_iterator(*(flag + 1), ec))
                playing = playing || e.path().filename() != "worker.log";
            if (playing) {
              held.push_back(pid);
              return true;
            }
            ::kill(pid, SIGCONT);
          }
          return false;
        },
        std::chrono::seconds(120));
    ASSERT_FALSE(held.empty()) << ReadWholeFile(dir / "err");
    sim.Signal(SIGKILL);
    sim.Wait();
  }
  // A stopped process can neither finish its play nor notice that its parent has gone, so its end
  // has to be brought about from outside its own code. The search goes by command line as well as
  // number, so a new process that got the same number is not mistaken for it.
  const bool ended = WaitFor(
      [&] {
        const std::vector<pid_t> live = LiveProcessesWith(marker);
        return std::find(live.begin(), live.end(), held.front()) == live.end();
      },
      std::chrono::seconds(20));
  EXPECT_TRUE(ended) << "worker " << held.front() << " outlived the run";
  if (!ended) {
    ::kill(held.front(), SIGKILL);
    ::kill(held.front(), SIGCONT);
  }
}

// A report of a real run, changed one field at a time as an editor or a damaged disk would:
// each is refused with one line naming the file and the field, before anything is planned.
TEST(Simulate, EditedReportsAreHeldToTheRulesOfTheFlags) {
  testsupport::TempDir dir;
  const fs::path made = dir / "made";
  const auto first = RunPopfield({"simulate", "--stages", "0", "--runs", "2", "--seed", "4",
                                  "--give-up", "60", "--out", made.string()});
  ASSERT_EQ(first.exitCode, 0) << first.err;
  const std::string plays = ReadWholeFile(made / "plays.csv");
  const nlohmann::json summary = nlohmann::json::parse(ReadWholeFile(made / "summary.json"));
  const std::vector<std::string> rows = Lines(plays);
  ASSERT_EQ(rows.size(), 3u);

  using Json = nlohmann::json;
  struct Case {
    std::string name;
    // Gets fresh copies of the good report's texts to change in place. The journal starts empty,
    // and a case that leaves it so gets no journal file.
    std::function<void(Json&, std::string&, std::string&)> edit;  // summary, plays, journal
    std::string says;
  };
  auto config = [](const char* field, Json value) {
    // Field and value are copied into the function, which is called long after config() has
    // returned. The JSON type is kept too: 2e9 stays a floating-point number and 2000000000 an
    // integer, and the cases below try both.
    return [field, value](Json& s, std::string&, std::string&) { s["config"][field] = value; };
  };
  // Row 1 (stage 0, run 0) with its field `column` replaced.
  auto cell = [&](int column, const std::string& value) {
    return [&rows, column, value](Json&, std::string& p, std::string&) {
      std::vector<std::string> fields;
      std::stringstream row(rows[1]);
      for (std::string f; std::getline(row, f, ',');) fields.push_back(f);
      // A good row ends in a comma, after which the message is empty, and getline gives no field
      // for that. Ten fields come out, and the eleventh is put back here so that the edited row
      // keeps its shape. Columns count from 0: 1 is the run, 2 the game seed, 3 the bot seed.
      fields.resize(11);
      fields[column] = value;
      std::string edited;
      for (const std::string& f : fields) edited += (edited.empty() ? "" : ",") + f;
      p = rows[0] + "\n" + edited + "\n" + rows[2] + "\n";
    };
  };
  const Case cases[] = {
      {"runs 2e9", config("runs", 2e9), "config.runs"},
      {"runs 2000000000", config("runs", 2000000000), "config.runs"},
      {"lastStage 2e9", config("lastStage", 2e9), "config.lastStage"},
      {"lastStage 2000000000", config("lastStage", 2000000000), "config.firstStage and lastStage"},
      {"too many plays",
       [](Json& s, std::string&, std::string&) {
         // Stages 0 to 999 with 100000 runs each are 100 million plays, ten times the limit named
         // in the message. The complaint is about the product, so it has to be worked out before
         // any list of plays is built.
         s["config"]["lastStage"] = 999;
         s["config"]["runs"] = 100000;
       },
       "more than 10000000 plays"},
      {"firstStage -1", config("firstStage", -1), "config.firstStage"},
      {"runs 1.5", config("runs", 1.5), "config.runs"},
      {"seed -1", config("seed", -1), "config.seed"},
      {"seed 4.5", config("seed", 4.5), "config.seed"},
      {"giveUpSeconds 0", config("giveUpSeconds", 0), "config.giveUpSeconds"},
      {"giveUpSeconds 1e9", config("giveUpSeconds", 1e9), "config.giveUpSeconds"},
      {"aimError -1", config("aimError", -1), "config.aimError"},
      {"aimError 5000", config("aimError", 5000), "config.aimError"},
      {"aimError text", config("aimError", "wide"), "config.aimError"},
      {"shard 3/2",
       [](Json& s, std::string&, std::string&) {
         s["shard"] = {{"index", 3}, {"count", 2}};
       },
       "shard"},
      {"shard count 2e9",
       [](Json& s, std::string&, std::string&) {
         s["shard"] = {{"index", 1}, {"count", 2e9}};
       },
       "shard.count"},
      {"game seed changed", cell(2, "12345"), "plays.csv line 2: stage 0 run 0: game_seed 12345"},
      {"bot seed changed", cell(3, "12345"), "plays.csv line 2: stage 0 run 0: bot_seed 12345"},
      {"run beyond the runs", cell(1, "7"), "plays.csv line 2: stage 0 run 7"},
      {"journal seed changed",
       [&](Json&, std::string& p, std::string& j) {
         // Run 1's row is taken out of plays.csv, so that the journal is the one place that tells
         // of this play and its wrong seed is what gets reported.
         p = rows[0] + "\n" + rows[1] + "\n";
         j = R"({"stage":0,"run":1,"gameSeed":1,"botSeed":2,"cleared":true,"failure":"",)"
             R"("darts":5,"seconds":12.5,"longestCombo":3,"subStage":1,"message":""})"
             "\n";
       },
       "journal.jsonl line 1: stage 0 run 1: gameSeed 1"},
      {"journal stage 2e9",
       [&](Json&, std::string&, std::string& j) {
         j = R"({"stage":2e9,"run":1,"gameSeed":1,"botSeed":2,"cleared":true,"failure":"",)"
             R"("darts":5,"seconds":12.5,"longestCombo":3,"subStage":1,"message":""})"
             "\n";
       },
       "journal.jsonl line 1: stage"},
  };
  int n = 0;
  for (const Case& c : cases) {
    const fs::path edited = dir / ("edited-" + std::to_string(n++));
    fs::create_directories(edited);
    Json s = summary;
    std::string p = plays, j;
    c.edit(s, p, j);
    std::ofstream(edited / "summary.json") << s.dump(2);
    std::ofstream(edited / "plays.csv") << p;
    if (!j.empty()) std::ofstream(edited / "journal.jsonl") << j;
    // Resuming and merging read the same files and must refuse them with the same words, so one
    // expected text serves for both.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"simulate", "--resume", edited.string()},
          std::vector<std::string>{"simulate", "merge", edited.string(), "--out",
                                   (edited / "merged").string()}}) {
      const auto result = RunPopfield(args);
      EXPECT_EQ(result.exitCode, 2) << c.name << ": " << args[1] << ": " << result.err;
      ASSERT_EQ(Lines(result.err).size(), 1u) << c.name << ": " << result.err;
      EXPECT_NE(result.err.find(c.says), std::string::npos) << c.name << ": " << result.err;
      EXPECT_NE(result.err.find(edited.string()), std::string::npos) << result.err;
    }
  }
}

TEST(Simulate, ReportFilesReplaceALinkPlantedInTheFolderAndLeaveItsTargetAlone) {
  testsupport::TempDir dir;
  const auto a =
      RunPopfield({"simulate", "--stages", "0", "--runs", "1", "--out", (dir / "a").string()});
  ASSERT_EQ(a.exitCode, 0) << a.err;
  // Each planted link points at a file of its own, which must keep its bytes.
  struct Command {
    std::string name;
    std::vector<std::string> args;
    std::vector<std::string> files;
  };
  const fs::path out = dir / "out";
  const std::vector<std::string> report = {"summary.json", "stages.csv", "plays.csv",
                                           "balance.svg"};
  const Command commands[] = {
      {"run", {"simulate", "--stages", "0", "--runs", "1", "--out", out.string()}, report},
      {"merge", {"simulate", "merge", (dir / "a").string(), "--out", out.string()}, report},
      {"compare",
       {"simulate", "compare", (dir / "a").string(), (dir / "a").string(), "--out", out.string()},
       {"compare.txt", "compare.csv", "compare.svg"}},
  };
  for (const Command& command : commands) {
    // The commands share one output folder, so it starts afresh for each. Removing it takes away
    // the links of the turn before, not the files they point to.
    fs::remove_all(out);
    fs::create_directories(out);
    std::vector<std::pair<std::string, fs::path>> planted;  // link name, its target
    for (const std::string& file : command.files)
      for (const std::string& at : {file, file + ".part"}) {  // the final name, a temporary one
        const fs::path target = dir / ("target-" + at);
        std::ofstream(target) << "precious";
        fs::create_symlink(target, out / at);
        planted.emplace_back(at, target);
      }
    const auto result = RunPopfield(command.args);
    EXPECT_EQ(result.exitCode, 0) << command.name << ": " << result.err;
    for (const auto& [at, target] : planted)
      EXPECT_EQ(ReadWholeFile(target), "precious") << command.name << ": the link at " << at;
    for (const std::string& file : command.files) {
      // symlink_status looks at the entry itself. A plain check by path would follow a link that
      // was still there and find a regular file at its other end.
      EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(out / file))) << command.name << file;
      // Together with the check of the targets this shows that the new report stands in the folder
      // itself and was not written through the link.
      EXPECT_NE(ReadWholeFile(out / file), "precious") << command.name << ": " << file;
    }
  }
}

}  // namespace
