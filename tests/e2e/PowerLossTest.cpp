// Power loss during play: the real program plays by itself (the autoplay bot) on one data
// directory and is killed with SIGKILL at a random moment, over and over. After every kill the
// save must pass SQLite's integrity check, open as the game opens it, and hold a stage number the
// game had committed: never lower than the last one committed before the kill, and at most the
// one commit that may have landed after the bot last reported a result.
//
// The cycle count is POPFIELD_POWER_LOSS_CYCLES (a few by default, so that ./test stays quick;
// the long run sets it to 500 or more).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "engine/storage/SecureStore.h"
#include "support/RunProgram.h"
#include "support/TempDir.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;

int Cycles() {
  const char* text = std::getenv("POPFIELD_POWER_LOSS_CYCLES");
  return text && std::atoi(text) > 0 ? std::atoi(text) : 6;
}

// Starts the program with its output in `out`; the pid, or -1.
pid_t Start(const std::vector<std::string>& args, const fs::path& out) {
  std::vector<char*> argv;
  std::string binary = POPFIELD_BINARY;
  argv.push_back(binary.data());
  std::vector<std::string> copies = args;
  for (std::string& arg : copies) argv.push_back(arg.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  posix_spawn_file_actions_addopen(&files, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&files, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&files, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  if (posix_spawn(&pid, binary.c_str(), &files, nullptr, argv.data(), environ) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&files);
  return pid;
}

// "ok" when SQLite finds the file sound; opened read-write so that a journal left by the kill is
// rolled into the database the way the game's next start would.
std::string IntegrityCheck(const fs::path& database) {
  sqlite3* db = nullptr;
  std::string result = "cannot open";
  if (sqlite3_open_v2(database.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
    sqlite3_stmt* check = nullptr;
    result.clear();
    if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &check, nullptr) == SQLITE_OK) {
      while (sqlite3_step(check) == SQLITE_ROW)
        result += reinterpret_cast<const char*>(sqlite3_column_text(check, 0));
    }
    sqlite3_finalize(check);
  }
  sqlite3_close(db);
  return result;
}

// The stage the save must hold at least: one past every stage the bot reported cleared.
int CommittedAtLeast(const std::string& output, int before) {
  int least = before;
  for (const std::string& line : testsupport::Lines(output)) {
    // "stage 3 cleared darts 7 time 21.4"
    if (line.rfind("stage ", 0) != 0 || line.find(" cleared ") == std::string::npos) continue;
    least = std::max(least, std::stoi(line.substr(6)) + 1);
  }
  return least;
}

bool SomethingMovedAside(const fs::path& dir) {
  for (const auto& entry : fs::directory_iterator(dir)) {
    const std::string name = entry.path().filename().string();
    if (name.find(".corrupt-") != std::string::npos ||
        name.find(".wrongkey-") != std::string::npos || name.find(".damaged-") != std::string::npos)
      return true;
  }
  return false;
}

TEST(PowerLoss, EveryKillLeavesASoundSaveWithTheCommittedStage) {
  testsupport::TempDir dir;
  const fs::path data = dir / "data";
  const fs::path out = dir / "out.txt";
  std::mt19937 random(20240611);
  // From the first frames (loading, the first writes) to well into play.
  std::uniform_int_distribution<int> delayMs(50, 1500);
  int stage = 0, kills = 0, commitsSeen = 0;
  const int cycles = Cycles();
  for (int cycle = 0; cycle < cycles; ++cycle) {
    SCOPED_TRACE("cycle " + std::to_string(cycle));
    const pid_t pid = Start({"--headless", "--autoplay", "--seed", std::to_string(cycle + 1),
                             "--data-dir", data.string()},
                            out);
    ASSERT_GT(pid, 0);
    std::this_thread::sleep_for(milliseconds(delayMs(random)));
    ::kill(pid, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    // Dead by the kill, not of its own accord before it.
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
        << "the game ended by itself (exit status " << status
        << "): " << testsupport::ReadWholeFile(out);
    ++kills;

    if (!fs::exists(data / engine::SecureStore::kDatabaseFile)) continue;  // killed before it
    ASSERT_EQ(IntegrityCheck(data / engine::SecureStore::kDatabaseFile), "ok");
    const int least = CommittedAtLeast(testsupport::ReadWholeFile(out), stage);
    int saved = -1;
    {
      engine::SecureStore save(data);
      ASSERT_TRUE(save.IsPersistent());
      saved = save.GetInt("currentStage", 0);
    }
    ASSERT_FALSE(SomethingMovedAside(data)) << "the save was given up";
    ASSERT_GE(saved, least) << "a committed stage was lost";
    ASSERT_LE(saved, least + 1) << "a stage that was never played is saved";
    commitsSeen += saved - stage;
    stage = saved;
  }
  EXPECT_EQ(kills, cycles);
  std::printf("[ kills    ] %d kills, %d stage commits survived, stage %d at the end\n", kills,
              commitsSeen, stage);
}

}  // namespace
