// The simulator's own files on the disk: the safe write every report file goes through (whole or
// not at all, never through a planted link, a full disk reported) and the journal of finished
// plays that a killed run leaves for its resume.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "../../support/TempDir.h"
#include "app/sim/Journal.h"
#include "app/sim/SafeFile.h"

namespace app::sim {
namespace {

namespace fs = std::filesystem;

std::string Read(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(SimSafeFile, ReplacesTheTargetAndAnyLinkAtItsNameWithoutFollowingIt) {
  struct Case {
    const char* name;
    bool linkAtTarget;  // else the target is a plain file already there, or nothing
    bool existing;
  };
  const Case cases[] = {
      {"new file", false, false},
      {"file there", false, true},
      {"link at the name", true, false},
  };
  for (const Case& c : cases) {
    testsupport::TempDir dir;
    const fs::path file = dir / "summary.json";
    const fs::path victim = dir / "victim";
    std::ofstream(victim) << "precious";
    if (c.linkAtTarget) fs::create_symlink(victim, file);
    if (c.existing) std::ofstream(file) << "old";
    std::string error;
    ASSERT_TRUE(WriteFileSafely(file, "new", error)) << c.name << ": " << error;
    EXPECT_EQ(Read(file), "new") << c.name;
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(file))) << c.name;
    EXPECT_EQ(Read(victim), "precious") << c.name;
    // Nothing but the two files is left.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()), 2)
        << c.name;
    EXPECT_EQ(fs::status(file).permissions() & fs::perms::owner_write, fs::perms::owner_write);
  }
}

// In a process of its own: 0 when a write past the file size limit fails, names the file, and
// leaves `file` ("old") and nothing else in `dir`.
int WriteOnAFullDisk(const fs::path& file, const fs::path& dir) {
  ::signal(SIGXFSZ, SIG_IGN);
  const rlimit limit{4096, 4096};
  ::setrlimit(RLIMIT_FSIZE, &limit);
  std::string why;
  const bool written = WriteFileSafely(file, std::string(100000, 'x'), why);
  const bool untouched = Read(file) == "old" &&
                         std::distance(fs::directory_iterator(dir), fs::directory_iterator()) == 1;
  return !written && why.find(file.filename().string()) != std::string::npos && untouched ? 0 : 1;
}

TEST(SimSafeFile, AFailedWriteIsReportedAndLeavesTheTargetAsItWas) {
  testsupport::TempDir dir;
  std::string error;
  EXPECT_FALSE(WriteFileSafely(dir / "no-such-folder" / "plays.csv", "x", error));
  EXPECT_NE(error.find("no-such-folder/plays.csv"), std::string::npos) << error;

  // A disk that fills up as the file is written: the file size limit makes every write past it
  // fail as a full disk does.
  const fs::path file = dir / "stages.csv";
  std::ofstream(file) << "old";
  EXPECT_EXIT(::_exit(WriteOnAFullDisk(file, dir.Path())), ::testing::ExitedWithCode(0), "");
}

PlayRecord Cleared(int stage, int run) {
  PlayRecord r;
  r.stage = stage;
  r.run = run;
  r.cleared = true;
  r.darts = 4;
  r.seconds = 12.5;
  return r;
}

TEST(SimJournal, KeepsEachPlayAsItIsAddedUntilRemoved) {
  testsupport::TempDir dir;
  const fs::path file = dir / kJournalFile;
  std::ofstream(file) << "a journal of another run\n";
  std::string error;
  std::unique_ptr<PlayJournal> journal = PlayJournal::Start(dir.Path(), error);
  ASSERT_TRUE(journal) << error;
  EXPECT_EQ(Read(file), "");
  ASSERT_TRUE(journal->Append(Cleared(0, 1), error)) << error;
  ASSERT_TRUE(journal->Append(Cleared(2, 0), error)) << error;
  // On the disk already, as a killed run leaves it.
  const auto back = ParseJournal(Read(file), error);
  ASSERT_TRUE(back) << error;
  ASSERT_EQ(back->size(), 2u);
  EXPECT_EQ((*back)[1].stage, 2);
  EXPECT_EQ((*back)[1].seconds, 12.5);
  journal->Remove();
  EXPECT_FALSE(fs::exists(file));

  // Made anew, never through a link at its name.
  const fs::path victim = dir / "victim";
  std::ofstream(victim) << "precious";
  fs::create_symlink(victim, file);
  journal = PlayJournal::Start(dir.Path(), error);
  ASSERT_TRUE(journal) << error;
  ASSERT_TRUE(journal->Append(Cleared(0, 0), error)) << error;
  EXPECT_EQ(Read(victim), "precious");
}

TEST(SimJournal, ALastLineCutOffIsLeftOutAndADamagedOneIsRefused) {
  const std::string good = ToJsonLine(Cleared(0, 0)) + "\n";
  const std::string other = ToJsonLine(Cleared(0, 1)) + "\n";
  struct Case {
    std::string text;
    size_t plays;       // when read
    std::string where;  // when refused
  };
  const Case cases[] = {
      {"", 0, ""},
      {good + other, 2, ""},
      {good + other.substr(0, 20), 1, ""},                       // killed as it wrote the second
      {good + "\n" + other, 2, ""},                              // an empty line
      {good + other.substr(0, 20) + "\n" + other, 0, "line 2"},  // a cut line with more after it
      {good + "[1, 2]\n", 0, "line 2"},
      {R"({"stage":1.5,"run":0,"gameSeed":1,"botSeed":2,"cleared":true,"failure":"",)"
       R"("darts":5,"seconds":1,"longestCombo":3,"subStage":1,"message":""})"
       "\n",
       0, "line 1: stage"},
      {R"({"stage":1,"run":0,"gameSeed":-1,"botSeed":2,"cleared":true,"failure":"",)"
       R"("darts":5,"seconds":1,"longestCombo":3,"subStage":1,"message":""})"
       "\n",
       0, "line 1: gameSeed"},
      {R"({"stage":1,"run":0,"gameSeed":1,"botSeed":2,"cleared":false,"failure":"",)"
       R"("darts":5,"seconds":1,"longestCombo":3,"subStage":1,"message":""})"
       "\n",
       0, "line 1: failure"},
  };
  for (const Case& c : cases) {
    std::string error;
    const auto plays = ParseJournal(c.text, error);
    if (c.where.empty()) {
      ASSERT_TRUE(plays) << c.text << ": " << error;
      EXPECT_EQ(plays->size(), c.plays) << c.text;
    } else {
      EXPECT_FALSE(plays) << c.text;
      EXPECT_NE(error.find(c.where), std::string::npos) << error;
    }
  }
  // The check a reader gives refuses a line, naming it.
  std::string error;
  EXPECT_FALSE(ParseJournal(good + other, error, [](const PlayRecord& r) {
    return r.run == 1 ? std::string("run 1 is not wanted") : std::string();
  }));
  EXPECT_EQ(error, "line 2: run 1 is not wanted");
}

}  // namespace
}  // namespace app::sim
