// The save store under faults that are not damage: a full disk, a key that cannot be read now,
// another process on the same folder, a write that fails halfway through a session. None of
// them may cost the player a stored value: the files stay as they are, the session goes on
// from memory with one line saying so, and a write that could not be stored says false.
// Damage proper (a store that cannot be used as ours) is still moved aside.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/storage/SecureStore.h"
#include "support/FailingReads.h"
#include "support/FullDisk.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using engine::SecureStore;
using testing::HasSubstr;

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Names of the files the store sets aside when it finds damage.
std::vector<std::string> MovedAside(const fs::path& dir) {
  std::vector<std::string> found;
  for (const auto& entry : fs::directory_iterator(dir)) {
    const std::string name = entry.path().filename().string();
    for (const char* mark : {".corrupt-", ".damaged-", ".wrongkey-"})
      if (name.find(mark) != std::string::npos) found.push_back(name);
  }
  return found;
}

using testsupport::FailingReads;
using testsupport::FullDisk;
using testsupport::StderrCapture;

class SecureStoreFaultTest : public testing::Test {
 protected:
  fs::path Dir() const { return temp_.Path() / "data"; }
  fs::path DbPath() const { return Dir() / SecureStore::kDatabaseFile; }
  fs::path KeyPath() const { return Dir() / SecureStore::kKeyFile; }

  // A save holding stage 12, closed.
  void MakeSave() {
    SecureStore store(Dir());
    ASSERT_TRUE(store.SetInt("currentStage", 12));
  }

  testsupport::TempDir temp_;
};

// What one session on a store that cannot be written saw, gathered while the fault lasts and
// checked after it (a full disk would swallow a failure message written meanwhile).
struct Session {
  bool persistent = true;
  std::int32_t stageAtOpen = -1;
  bool storedNext = true;
  std::int32_t stageAfterWrite = -1;
  bool storedAgain = true;
  std::string err;
};

Session PlayOneSession(const fs::path& dir) {
  Session seen;
  StderrCapture capture;
  {
    SecureStore store(dir);
    seen.persistent = store.IsPersistent();
    seen.stageAtOpen = store.GetInt("currentStage", -1);
    seen.storedNext = store.SetInt("currentStage", 13);
    seen.stageAfterWrite = store.GetInt("currentStage", -1);
    seen.storedAgain = store.SetInt("isShowCount", 1);
  }
  seen.err = capture.Take();
  return seen;
}

struct OpenFault {
  const char* name;
  // Puts the fault in place; the returned function takes it away again.
  std::function<std::function<void()>(const fs::path& dir)> apply;
  // Whether the saved stage can still be read while the fault lasts.
  bool savedStageReadable;
  // When set, the whole session runs on a full disk.
  bool fullDisk = false;
};

void PrintTo(const OpenFault& fault, std::ostream* out) {
  *out << fault.name;
}

// A key in the way: moved out and something that cannot be read as a file put in its place.
std::function<void()> KeyReplacedBy(const fs::path& dir,
                                    const std::function<void(const fs::path&)>& put) {
  const fs::path key = dir / SecureStore::kKeyFile;
  const fs::path kept = dir.parent_path() / "key.kept";
  fs::rename(key, kept);
  put(key);
  return [key, kept] {
    fs::remove_all(key);
    fs::rename(kept, key);
  };
}

const OpenFault kOpenFaults[] = {
    {"FullDisk", [](const fs::path&) { return std::function<void()>([] {}); }, true, true},
    {"KeyIsADirectory",
     [](const fs::path& dir) {
       return KeyReplacedBy(dir, [](const fs::path& key) { fs::create_directory(key); });
     },
     false},
    {"KeyIsASymlinkLoop",
     [](const fs::path& dir) {
       return KeyReplacedBy(dir,
                            [](const fs::path& key) { fs::create_symlink(key.filename(), key); });
     },
     false},
};

class SecureStoreOpenFaultTest : public SecureStoreFaultTest,
                                 public testing::WithParamInterface<OpenFault> {};

TEST_P(SecureStoreOpenFaultTest, KeepsTheFilesAndPlaysTheSessionFromMemory) {
  MakeSave();
  const std::string db = ReadFile(DbPath());
  const std::string key = ReadFile(KeyPath());
  const OpenFault& fault = GetParam();
  std::function<void()> undo = fault.apply(Dir());
  Session seen;
  if (fault.fullDisk) {
    FullDisk full;
    seen = PlayOneSession(Dir());
  } else {
    seen = PlayOneSession(Dir());
  }
  const std::vector<std::string> aside = MovedAside(Dir());
  undo();

  EXPECT_FALSE(seen.persistent);
  EXPECT_EQ(seen.stageAtOpen, fault.savedStageReadable ? 12 : -1);
  EXPECT_FALSE(seen.storedNext) << "a value kept only in memory was reported as stored";
  EXPECT_FALSE(seen.storedAgain);
  EXPECT_EQ(seen.stageAfterWrite, 13) << "the session lost its own progress";
  const std::vector<std::string> lines = Lines(seen.err);
  ASSERT_EQ(lines.size(), 1u) << seen.err;
  EXPECT_THAT(lines[0], HasSubstr("popfield: "));
  EXPECT_THAT(lines[0], HasSubstr("not be kept"));
  EXPECT_TRUE(aside.empty()) << testing::PrintToString(aside);

  // Nothing was given up: the same files, and the next session reads the stored stage.
  EXPECT_TRUE(ReadFile(KeyPath()) == key) << "the key file changed";
  EXPECT_TRUE(ReadFile(DbPath()) == db) << "the save changed";
  EXPECT_EQ(SecureStore(Dir()).GetInt("currentStage"), 12);
}

INSTANTIATE_TEST_SUITE_P(Faults, SecureStoreOpenFaultTest, testing::ValuesIn(kOpenFaults),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SecureStoreFaultTest, AWriteThatFailsIsKeptForTheSessionAndStoredByALaterOne) {
  SecureStore store(Dir());
  ASSERT_TRUE(store.SetInt("currentStage", 12));
  bool stored13 = true, storedCount = true;
  std::int32_t stage = -1, count = -1;
  StderrCapture capture;
  {
    FullDisk full;
    stored13 = store.SetInt("currentStage", 13);
    stage = store.GetInt("currentStage", -1);
    storedCount = store.SetInt("isShowCount", 4);
    count = store.GetInt("isShowCount", -1);
  }
  const std::string err = capture.Take();
  EXPECT_FALSE(stored13);
  EXPECT_FALSE(storedCount);
  EXPECT_EQ(stage, 13) << "the same stage would come back";
  EXPECT_EQ(count, 4);
  EXPECT_EQ(Lines(err).size(), 1u) << err;

  // Space again: the next write stores what the session kept as well.
  testing::internal::CaptureStderr();
  EXPECT_TRUE(store.SetInt("rvShowCount", 1));
  EXPECT_TRUE(store.IsPersistent());
  testing::internal::GetCapturedStderr();
  SecureStore reopened(Dir());
  EXPECT_EQ(reopened.GetInt("currentStage"), 13);
  EXPECT_EQ(reopened.GetInt("isShowCount"), 4);
  EXPECT_EQ(reopened.GetInt("rvShowCount"), 1);
}

TEST_F(SecureStoreFaultTest, OpenedOnAFullDiskItStoresOnceWritingWorksAgain) {
  MakeSave();
  std::unique_ptr<SecureStore> store;
  StderrCapture capture;
  {
    FullDisk full;
    store = std::make_unique<SecureStore>(Dir());
    store->SetInt("currentStage", 13);
  }
  const bool stored = store->SetInt("isShowCount", 2);
  const bool persistent = store->IsPersistent();
  store.reset();
  capture.Take();
  EXPECT_TRUE(stored);
  EXPECT_TRUE(persistent);
  EXPECT_TRUE(MovedAside(Dir()).empty());
  SecureStore reopened(Dir());
  EXPECT_EQ(reopened.GetInt("currentStage"), 13);
  EXPECT_EQ(reopened.GetInt("isShowCount"), 2);
}

// What a first open on a full disk leaves (an empty file, or one stopped before its tables)
// holds no progress: the session's values are stored once writing works again.
TEST_F(SecureStoreFaultTest, AFirstRunOnAFullDiskStoresOnceWritingWorksAgain) {
  for (rlim_t room : {rlim_t{0}, rlim_t{4096}}) {
    SCOPED_TRACE(std::to_string(room) + " bytes of room");
    const fs::path dir = temp_.Path() / ("first" + std::to_string(room));
    std::unique_ptr<SecureStore> store;
    StderrCapture capture;
    {
      FullDisk full(room);
      store = std::make_unique<SecureStore>(dir);
      EXPECT_FALSE(store->SetInt("currentStage", 1));
    }
    EXPECT_TRUE(store->SetInt("isShowCount", 2));
    store.reset();
    capture.Take();
    SecureStore reopened(dir);
    EXPECT_EQ(reopened.GetInt("currentStage"), 1);
    EXPECT_EQ(reopened.GetInt("isShowCount"), 2);
  }
}

// A valid SQLite file whose tables are not the store's: no write could ever land in it.
struct ForeignLayout {
  const char* name;
  const char* sql;
};

void PrintTo(const ForeignLayout& layout, std::ostream* out) {
  *out << layout.name;
}

class SecureStoreLayoutTest : public SecureStoreFaultTest,
                              public testing::WithParamInterface<ForeignLayout> {};

TEST_P(SecureStoreLayoutTest, AStoreThatCannotBeUsedAsOursIsDamage) {
  fs::create_directories(Dir());
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(DbPath().c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, GetParam().sql, nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(db);
  const std::string foreign = ReadFile(DbPath());

  testing::internal::CaptureStderr();
  {
    SecureStore store(Dir());
    EXPECT_TRUE(store.IsPersistent());
    EXPECT_TRUE(store.SetInt("currentStage", 3));
  }
  const std::vector<std::string> lines = Lines(testing::internal::GetCapturedStderr());
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_THAT(lines[0], HasSubstr("moved to"));
  const std::vector<std::string> aside = MovedAside(Dir());
  ASSERT_EQ(aside.size(), 1u);
  EXPECT_TRUE(ReadFile(Dir() / aside[0]) == foreign) << "the foreign file was changed";
  EXPECT_EQ(SecureStore(Dir()).GetInt("currentStage"), 3);
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, SecureStoreLayoutTest,
    testing::Values(
        ForeignLayout{"EntriesWithOtherColumns", "CREATE TABLE entries (name TEXT, v INTEGER);"},
        ForeignLayout{"MetaWithOtherColumns", "CREATE TABLE meta (k TEXT, v TEXT);"},
        ForeignLayout{"EntriesValueMayBeMissing",
                      "CREATE TABLE entries (id BLOB PRIMARY KEY, value BLOB);"},
        ForeignLayout{"EntriesIsAView", "CREATE VIEW entries AS SELECT 1 AS id, 2 AS value;"}),
    [](const auto& info) { return std::string(info.param.name); });

// A device that fails reads of the save with EIO while the store opens it: SQLite says
// "unable to get the page" or even "database disk image is malformed" for it, yet the file is
// sound. It is kept as it is; the session plays from what can be read and stores again once the
// device reads again, and a session that could read nothing never writes over the save.
struct ReadFault {
  const char* name;
  off_t fromOffset;  // reads of the save at or past this offset fail
  int count;         // this many of them, or FailingReads::kEvery
  bool stageReadable;
};

void PrintTo(const ReadFault& fault, std::ostream* out) {
  *out << fault.name;
}

class SecureStoreReadFaultTest : public SecureStoreFaultTest,
                                 public testing::WithParamInterface<ReadFault> {};

TEST_P(SecureStoreReadFaultTest, IsNoDamage) {
  MakeSave();
  const std::string db = ReadFile(DbPath());
  const ReadFault& fault = GetParam();
  Session seen;
  int failed = 0;
  {
    FailingReads reads(DbPath(), fault.fromOffset, fault.count);
    ASSERT_TRUE(reads.IsActive());
    seen = PlayOneSession(Dir());
    failed = reads.Failed();
  }
  EXPECT_GE(failed, 1) << "no read failed: the fault missed the open";
  EXPECT_TRUE(MovedAside(Dir()).empty()) << testing::PrintToString(MovedAside(Dir()));
  const std::vector<std::string> lines = Lines(seen.err);
  ASSERT_GE(lines.size(), 1u) << seen.err;
  EXPECT_THAT(lines[0], HasSubstr("popfield: save: "));
  EXPECT_THAT(lines[0], HasSubstr("not be kept"));
  EXPECT_EQ(seen.stageAfterWrite, 13) << "the session lost its own progress";
  if (fault.stageReadable) {
    // Read once the device answered again, and stored by the next write.
    EXPECT_EQ(seen.stageAtOpen, 12);
    EXPECT_TRUE(seen.storedNext);
    EXPECT_EQ(SecureStore(Dir()).GetInt("currentStage"), 13);
  } else {
    // Nothing read, nothing written: the save is exactly as it was.
    EXPECT_EQ(seen.stageAtOpen, -1);
    EXPECT_FALSE(seen.storedNext);
    EXPECT_TRUE(ReadFile(DbPath()) == db) << "the save changed";
    EXPECT_EQ(SecureStore(Dir()).GetInt("currentStage"), 12);
  }
}

INSTANTIATE_TEST_SUITE_P(Reads, SecureStoreReadFaultTest,
                         testing::Values(ReadFault{"TheFirstReadOfTheFileOnce", 0, 1, true},
                                         ReadFault{"ATablePageOnce", 4096, 1, true},
                                         ReadFault{"EveryTablePageAllSession", 4096,
                                                   FailingReads::kEvery, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SecureStoreFaultTest, ASecondStoreOnTheFolderReadsButNeverWrites) {
  SecureStore first(Dir());
  ASSERT_TRUE(first.SetInt("currentStage", 12));
  testing::internal::CaptureStderr();
  {
    SecureStore second(Dir());
    EXPECT_FALSE(second.IsPersistent());
    EXPECT_EQ(second.GetInt("currentStage"), 12);
    EXPECT_FALSE(second.SetInt("currentStage", 40));
    EXPECT_EQ(second.GetInt("currentStage"), 40) << "its own session goes on";
    EXPECT_FALSE(second.SetInt("isShowCount", 1));
  }
  const std::vector<std::string> lines = Lines(testing::internal::GetCapturedStderr());
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_THAT(lines[0], HasSubstr("not be kept"));

  EXPECT_TRUE(first.SetInt("currentStage", 13));
  EXPECT_EQ(first.GetInt("currentStage"), 13);
  EXPECT_FALSE(first.HasKey("isShowCount"));
}

// Children opening one empty folder at the same moment, each storing its own value: whichever
// says it stored its value must find it in the folder afterwards, and nothing is set aside.
TEST_F(SecureStoreFaultTest, FirstRunsRacingOnAnEmptyFolderLoseNothingSilently) {
  constexpr int kRounds = 12;
  constexpr int kRacers = 6;
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const fs::path dir = temp_.Path() / ("race" + std::to_string(round));
    int go[2], report[2];
    ASSERT_EQ(::pipe(go), 0);
    ASSERT_EQ(::pipe(report), 0);
    std::vector<pid_t> children;
    for (int racer = 0; racer < kRacers; ++racer) {
      const pid_t child = ::fork();
      ASSERT_GE(child, 0);
      if (child == 0) {
        ::close(go[1]);
        char start;
        (void)!::read(go[0], &start, 1);  // returns when the parent closes its end
        ::close(::dup2(::open("/dev/null", O_WRONLY), 2));
        SecureStore store(dir);
        const char stored = store.SetInt("racer" + std::to_string(racer), racer) ? 1 : 0;
        const char line[2] = {static_cast<char>(racer), stored};
        (void)!::write(report[1], line, 2);
        ::_exit(0);
      }
      children.push_back(child);
    }
    ::close(go[0]);
    ::close(report[1]);
    ::close(go[1]);
    std::map<int, bool> stored;
    for (char line[2]; ::read(report[0], line, 2) == 2;) stored[line[0]] = line[1] != 0;
    ::close(report[0]);
    for (pid_t child : children) ::waitpid(child, nullptr, 0);

    ASSERT_EQ(stored.size(), static_cast<std::size_t>(kRacers));
    EXPECT_TRUE(MovedAside(dir).empty()) << testing::PrintToString(MovedAside(dir));
    SecureStore after(dir);
    int storedCount = 0;
    for (const auto& [racer, said] : stored) {
      if (!said) continue;
      ++storedCount;
      EXPECT_EQ(after.GetInt("racer" + std::to_string(racer), -1), racer)
          << "racer " << racer << " said it stored its value";
    }
    EXPECT_GE(storedCount, 1);
  }
}

}  // namespace
