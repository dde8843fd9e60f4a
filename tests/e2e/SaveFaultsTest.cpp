// The real program on a save that meets a fault: a full disk, a folder or file it may not write,
// a key it may not read, another game on the same folder, a database of another program, a
// forged stage number or user key. The bot plays a few stages on each; what it plays and what is
// stored afterwards show whether the player's progress survived, and standard error whether the
// player was told, once.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <future>
#include <limits>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/storage/SecureStore.h"
#include "support/ForkedRun.h"
#include "support/RunProgram.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using testsupport::Lines;
using testsupport::ProgramResult;
using testsupport::ReadWholeFile;

// The user the program runs as where a permission must hold for it: root reads and writes
// whatever the modes say, so a test running as root runs the program as this user instead.
constexpr uid_t kUnprivileged = 65534;

struct Fault {
  bool fullDisk = false;      // every write of the program fails with EFBIG, as on a full disk
  bool unprivileged = false;  // the program runs as kUnprivileged when the test runs as root
};

constexpr int kCannotDropPrivileges = 125;

// Runs the program with `args` under `fault` and collects exit code, standard output and
// standard error.
ProgramResult RunPopfield(const std::vector<std::string>& args, Fault fault = {}) {
  const bool drop = fault.unprivileged && ::geteuid() == 0;
  return testsupport::RunPopfieldForked(args, [&] {
    if (fault.fullDisk) testsupport::LimitFileSize(0);
    if (drop && (::setgroups(0, nullptr) != 0 ||
                 ::setresgid(kUnprivileged, kUnprivileged, kUnprivileged) != 0 ||
                 ::setresuid(kUnprivileged, kUnprivileged, kUnprivileged) != 0))
      ::_exit(kCannotDropPrivileges);
  });
}

struct StageResult {
  int stage;
  bool cleared;
};

// The bot's "stage 3 cleared darts 7 time 21.4" lines.
std::vector<StageResult> Played(const std::string& out) {
  std::vector<StageResult> played;
  for (const std::string& line : Lines(out)) {
    if (line.rfind("stage ", 0) != 0) continue;
    if (line.find(" cleared ") == std::string::npos && line.find(" failed ") == std::string::npos)
      continue;
    played.push_back({std::stoi(line.substr(6)), line.find(" cleared ") != std::string::npos});
  }
  return played;
}

// Each stage after the first is the one the previous result leads to: a clear is never lost.
void ExpectPlayedFrom(const std::vector<StageResult>& played, int first, const std::string& out) {
  ASSERT_FALSE(played.empty()) << out;
  EXPECT_EQ(played[0].stage, first) << out;
  for (std::size_t i = 1; i < played.size(); ++i)
    EXPECT_EQ(played[i].stage, played[i - 1].stage + (played[i - 1].cleared ? 1 : 0)) << out;
}

// The lines the save store wrote.
std::vector<std::string> SaveLines(const std::string& err) {
  std::vector<std::string> lines;
  for (const std::string& line : Lines(err))
    if (line.rfind("popfield: save: ", 0) == 0) lines.push_back(line);
  return lines;
}

std::vector<std::string> MovedAside(const fs::path& dir) {
  std::vector<std::string> found;
  for (const auto& entry : fs::directory_iterator(dir)) {
    const std::string name = entry.path().filename().string();
    for (const char* mark : {".corrupt-", ".damaged-", ".wrongkey-"})
      if (name.find(mark) != std::string::npos) found.push_back(name);
  }
  return found;
}

class SaveFaults : public testing::Test {
 protected:
  fs::path Data() const { return temp_ / "data"; }

  void MakeSave(std::int32_t stage) {
    engine::SecureStore save(Data());
    ASSERT_TRUE(save.IsPersistent());
    ASSERT_TRUE(save.SetInt("currentStage", stage));
  }

  // What the save holds now, read as the game reads it.
  std::int32_t SavedStage() { return engine::SecureStore(Data()).GetInt("currentStage", -1); }

  // The folder and everything in it given to the unprivileged user, as if it had made them.
  void GiveToUnprivilegedUser() {
    ::chmod(temp_.Path().c_str(), 0755);
    if (::geteuid() != 0) return;
    ::chown(Data().c_str(), kUnprivileged, kUnprivileged);
    for (const auto& entry : fs::recursive_directory_iterator(Data()))
      ::chown(entry.path().c_str(), kUnprivileged, kUnprivileged);
  }

  std::vector<std::string> Autoplay(int stages) {
    return {"--headless",           "--autoplay", "--stages",
            std::to_string(stages), "--data-dir", Data().string()};
  }

  testsupport::TempDir temp_;
};

TEST_F(SaveFaults, AFullDiskKeepsTheSaveAndTheSessionsClears) {
  MakeSave(2);
  const std::string db = ReadWholeFile(Data() / engine::SecureStore::kDatabaseFile);
  const std::string key = ReadWholeFile(Data() / engine::SecureStore::kKeyFile);

  const ProgramResult full = RunPopfield(Autoplay(2), {.fullDisk = true});
  EXPECT_EQ(full.exitCode, 0) << full.err;
  ExpectPlayedFrom(Played(full.out), 2, full.out);
  const std::vector<std::string> told = SaveLines(full.err);
  ASSERT_EQ(told.size(), 1u) << full.err;
  EXPECT_NE(told[0].find("not be kept"), std::string::npos) << told[0];
  EXPECT_TRUE(MovedAside(Data()).empty()) << testing::PrintToString(MovedAside(Data()));
  EXPECT_TRUE(ReadWholeFile(Data() / engine::SecureStore::kDatabaseFile) == db);
  EXPECT_TRUE(ReadWholeFile(Data() / engine::SecureStore::kKeyFile) == key);

  // Space again: the next launch goes on from the stored stage, and stores.
  const ProgramResult next = RunPopfield(Autoplay(1));
  EXPECT_EQ(next.exitCode, 0) << next.err;
  ExpectPlayedFrom(Played(next.out), 2, next.out);
  EXPECT_TRUE(SaveLines(next.err).empty()) << next.err;
  EXPECT_GE(SavedStage(), 2);
}

// Files the program may not write or read, as the unprivileged user meets them.
struct Permission {
  const char* name;
  const char* file;  // under the data folder; empty for the folder itself
  mode_t mode;
  bool savedStageReadable;
};

void PrintTo(const Permission& p, std::ostream* out) {
  *out << p.name;
}

class SavePermissions : public SaveFaults, public testing::WithParamInterface<Permission> {};

TEST_P(SavePermissions, KeepTheFilesAndPlayTheSessionFromWhatCanBeRead) {
  const Permission& p = GetParam();
  MakeSave(2);
  GiveToUnprivilegedUser();
  const fs::path target = *p.file ? Data() / p.file : Data();
  struct stat info {};
  ASSERT_EQ(::stat(target.c_str(), &info), 0);
  const mode_t before = info.st_mode & 07777;
  const std::string db = ReadWholeFile(Data() / engine::SecureStore::kDatabaseFile);
  ::chmod(target.c_str(), p.mode);
  const ProgramResult run = RunPopfield(Autoplay(2), {.unprivileged = true});
  ::chmod(target.c_str(), before);
  if (run.exitCode == kCannotDropPrivileges)
    GTEST_SKIP() << "running as root without the right to become another user: a permission "
                    "cannot be denied to this test";

  EXPECT_EQ(run.exitCode, 0) << run.err;
  ExpectPlayedFrom(Played(run.out), p.savedStageReadable ? 2 : 0, run.out);
  const std::vector<std::string> told = SaveLines(run.err);
  ASSERT_EQ(told.size(), 1u) << run.err;
  EXPECT_NE(told[0].find("not be kept"), std::string::npos) << told[0];
  EXPECT_TRUE(MovedAside(Data()).empty()) << testing::PrintToString(MovedAside(Data()));
  EXPECT_TRUE(ReadWholeFile(Data() / engine::SecureStore::kDatabaseFile) == db);

  // Allowed again, the same user goes on from the stored stage.
  const ProgramResult next = RunPopfield(Autoplay(1), {.unprivileged = true});
  ExpectPlayedFrom(Played(next.out), 2, next.out);
  EXPECT_TRUE(SaveLines(next.err).empty()) << next.err;
}

INSTANTIATE_TEST_SUITE_P(
    Denied, SavePermissions,
    testing::Values(Permission{"ReadOnlyFolder", "", 0555, true},
                    Permission{"ReadOnlySave", engine::SecureStore::kDatabaseFile, 0444, true},
                    Permission{"UnreadableKey", engine::SecureStore::kKeyFile, 0000, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SaveFaults, ASecondGameOnTheFolderPlaysWithoutSavingAndSaysSo) {
  MakeSave(2);
  engine::SecureStore first(Data());  // the game already running
  const ProgramResult second = RunPopfield(Autoplay(2));
  EXPECT_EQ(second.exitCode, 0) << second.err;
  ExpectPlayedFrom(Played(second.out), 2, second.out);
  const std::vector<std::string> told = SaveLines(second.err);
  ASSERT_EQ(told.size(), 1u) << second.err;
  EXPECT_NE(told[0].find("not be kept"), std::string::npos) << told[0];

  // The first game's progress is its own: nothing of the second landed in between.
  EXPECT_EQ(first.GetInt("currentStage"), 2);
  EXPECT_TRUE(first.SetInt("currentStage", 3));
  EXPECT_EQ(first.GetInt("currentStage"), 3);
}

// Two first runs started together on one empty folder, a few times over: whichever did not say
// that its progress will not be kept finds it stored, and nothing is set aside.
TEST_F(SaveFaults, TwoFirstRunsTogetherLoseNothingSilently) {
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const fs::path data = temp_ / ("race" + std::to_string(round));
    auto run = [&](int stages) {
      return RunPopfield({"--headless", "--autoplay", "--stages", std::to_string(stages),
                          "--data-dir", data.string()});
    };
    std::vector<std::future<ProgramResult>> runs;
    for (int stages : {1, 2}) runs.push_back(std::async(std::launch::async, run, stages));
    int saving = 0;
    std::vector<int> reached;
    for (auto& pending : runs) {
      const ProgramResult result = pending.get();
      ASSERT_EQ(result.exitCode, 0) << result.err;
      const bool saidNotKept = result.err.find("not be kept") != std::string::npos;
      if (saidNotKept) continue;
      ++saving;
      int last = 0;
      for (const StageResult& r : Played(result.out)) last = r.stage + (r.cleared ? 1 : 0);
      reached.push_back(last);
    }
    EXPECT_GE(saving, 1);
    EXPECT_TRUE(MovedAside(data).empty()) << testing::PrintToString(MovedAside(data));
    const std::int32_t saved = engine::SecureStore(data).GetInt("currentStage", 0);
    for (int stage : reached) EXPECT_GE(saved, stage) << "a run's progress was lost";
  }
}

TEST_F(SaveFaults, ADatabaseOfAnotherLayoutIsSetAsideAndProgressIsKeptAgain) {
  fs::create_directories(Data());
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open((Data() / engine::SecureStore::kDatabaseFile).c_str(), &db), SQLITE_OK);
  ASSERT_EQ(
      sqlite3_exec(db, "CREATE TABLE entries (name TEXT, v INTEGER);", nullptr, nullptr, nullptr),
      SQLITE_OK);
  sqlite3_close(db);

  const ProgramResult first = RunPopfield(Autoplay(1));
  EXPECT_EQ(first.exitCode, 0) << first.err;
  ExpectPlayedFrom(Played(first.out), 0, first.out);
  const std::vector<std::string> told = SaveLines(first.err);
  ASSERT_EQ(told.size(), 1u) << first.err;
  EXPECT_NE(told[0].find("moved to"), std::string::npos) << told[0];
  EXPECT_EQ(MovedAside(Data()).size(), 1u);

  const ProgramResult second = RunPopfield(Autoplay(1));
  ExpectPlayedFrom(Played(second.out), Played(first.out)[0].cleared ? 1 : 0, second.out);
  EXPECT_TRUE(SaveLines(second.err).empty()) << second.err;
}

struct ForgedStage {
  const char* name;
  std::int32_t stored;
  std::int32_t played;  // the stage the game plays from it
};

void PrintTo(const ForgedStage& f, std::ostream* out) {
  *out << f.name;
}

class ForgedStages : public SaveFaults, public testing::WithParamInterface<ForgedStage> {};

TEST_P(ForgedStages, PlayWithoutOverflow) {
  MakeSave(GetParam().stored);
  const ProgramResult run = RunPopfield(Autoplay(2));
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.err.find("runtime error"), std::string::npos) << run.err;
  const std::vector<StageResult> played = Played(run.out);
  ASSERT_FALSE(played.empty()) << run.out;
  EXPECT_EQ(played[0].stage, GetParam().played) << run.out;
  EXPECT_GE(SavedStage(), played.back().stage);
}

INSTANTIATE_TEST_SUITE_P(
    Values, ForgedStages,
    testing::Values(ForgedStage{"Largest", std::numeric_limits<std::int32_t>::max(),
                                std::numeric_limits<std::int32_t>::max() - 1},
                    ForgedStage{"Negative", -5, 0},
                    ForgedStage{"Smallest", std::numeric_limits<std::int32_t>::min(), 0}),
    [](const auto& info) { return std::string(info.param.name); });

// A stored stage below zero is no stage the player reached: the lobby shows stage 0 and the
// one after it, and one line names the refused value.
TEST_F(SaveFaults, ANegativeStoredStageIsRefusedAndNeverShown) {
  MakeSave(-5);
  const fs::path layout = temp_ / "layout.json";
  const ProgramResult run = RunPopfield({"--headless", "--seconds", "2", "--data-dir",
                                         Data().string(), "--ui-layout", layout.string()});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  const std::vector<std::string> told = SaveLines(run.err);
  EXPECT_EQ(told.size(), 1u) << run.err;
  for (const std::string& line : told) {
    EXPECT_NE(line.find("\"currentStage\""), std::string::npos) << line;
    EXPECT_NE(line.find("-5"), std::string::npos) << line;
  }
  const nlohmann::json screen = nlohmann::json::parse(ReadWholeFile(layout), nullptr, false);
  ASSERT_FALSE(screen.is_discarded());
  std::vector<std::string> texts;
  for (const nlohmann::json& element : screen["elements"])
    if (element.value("text", "") != "") texts.push_back(element.value("text", ""));
  for (const std::string& text : texts)
    EXPECT_FALSE(text.size() > 1 && text[0] == '-' && std::isdigit(text[1])) << text;
  EXPECT_NE(std::find(texts.begin(), texts.end(), "0"), texts.end())
      << testing::PrintToString(texts);
  EXPECT_NE(std::find(texts.begin(), texts.end(), "1"), texts.end())
      << testing::PrintToString(texts);
  EXPECT_EQ(SavedStage(), -5) << "reading the save stores nothing";
}

TEST_F(SaveFaults, AUserKeyThatIsNotUtf8IsTracedWithReplacementCharacters) {
  {
    engine::SecureStore save(Data());
    ASSERT_TRUE(save.SetString("userKey", "\xff\xfeplayer"));
  }
  std::vector<std::string> args = Autoplay(1);
  args.insert(args.end(), {"--trace", "-"});
  const ProgramResult run = RunPopfield(args);
  EXPECT_EQ(run.exitCode, 0) << run.err;
  int withKey = 0;
  for (const std::string& line : Lines(run.out)) {
    if (line.rfind("{", 0) != 0) continue;
    const nlohmann::json event = nlohmann::json::parse(line, nullptr, false);
    ASSERT_FALSE(event.is_discarded()) << line;
    if (event.value("event", "") != "analytics" || !event["params"].contains("id")) continue;
    EXPECT_EQ(event["params"]["id"], "\xef\xbf\xbd\xef\xbf\xbdplayer") << line;
    ++withKey;
  }
  EXPECT_GE(withKey, 1) << run.out;
}

}  // namespace
