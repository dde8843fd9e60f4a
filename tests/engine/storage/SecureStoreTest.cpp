/*
 * These tests open a store on a temporary directory, close it, alter its files from outside, and
 * open it again to see what survives. An inner scope usually holds the first store, because its
 * destructor must close the database before the files are rewritten or read raw. Damage is judged
 * from two sides: reads must give the fallback, and captured stderr must hold the expected report.
 * One parameterised test repeats that scenario over a table of damages. The last test kills a
 * writing child process and compares the stored counter with what the child reported over a pipe.
 */
#include "engine/storage/SecureStore.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/TempDir.h"

namespace {

using engine::SecureStore;
using testing::HasSubstr;
using testing::Not;

// A file that cannot be opened reads as an empty string, so a caller that needs the file to exist
// has to check for that itself.
std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
  // The stream is a temporary, so the bytes are flushed and the file closed at the end of this
  // statement, before a store opens it.
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// A final newline adds no empty element: "a\n" gives one line and "" gives none. The size can
// therefore be used as the number of reports.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Files in `dir` whose names start with `prefix`.
std::vector<std::filesystem::path> FilesStartingWith(const std::filesystem::path& dir,
                                                     const std::string& prefix) {
  std::vector<std::filesystem::path> found;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    const std::string name = entry.path().filename().string();
    // With a start position of 0, rfind can match only at the beginning of the name.
    if (name.rfind(prefix, 0) == 0) found.push_back(entry.path());
  }
  return found;
}

// Direct access to the database file, the way a player with the sqlite3 shell would have it.
class RawDatabase {
 public:
  explicit RawDatabase(const std::filesystem::path& path) {
    EXPECT_EQ(sqlite3_open(path.c_str(), &db_), SQLITE_OK);
  }
  // sqlite3_close refuses to close while statements are open, which is why the methods below
  // finalize theirs before returning.
  ~RawDatabase() { sqlite3_close(db_); }

  struct Row {
    std::string id;
    std::string value;
  };

  // Returns copies, so the rows stay valid after later updates. If the query cannot be prepared
  // the result is empty, and callers assert the row count before indexing.
  std::vector<Row> Entries() {
    std::vector<Row> rows;
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db_, "SELECT id, value FROM entries ORDER BY id", -1, &stmt, nullptr);
    while (sqlite3_step(stmt) == SQLITE_ROW) rows.push_back({Blob(stmt, 0), Blob(stmt, 1)});
    sqlite3_finalize(stmt);
    return rows;
  }

  // An update that matches no row also ends in SQLITE_DONE, so the id has to be one taken from
  // Entries(). It is bound as a blob because SQLite never treats a blob and a text value as equal.
  void SetValue(const std::string& id, const std::string& value) {
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db_, "UPDATE entries SET value = ?1 WHERE id = ?2", -1, &stmt, nullptr);
    // data() is not null even for an empty string, so an emptied value is stored as a zero-length
    // blob and not as NULL.
    sqlite3_bind_blob(stmt, 1, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
    sqlite3_bind_blob(stmt, 2, id.data(), static_cast<int>(id.size()), SQLITE_TRANSIENT);
    EXPECT_EQ(sqlite3_step(stmt), SQLITE_DONE);
    sqlite3_finalize(stmt);
  }

  std::string IntegrityCheck() {
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db_, "PRAGMA integrity_check", -1, &stmt, nullptr);
    std::string result = "no answer";
    if (sqlite3_step(stmt) == SQLITE_ROW) {
      result = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
    }
    sqlite3_finalize(stmt);
    return result;
  }

 private:
  // SQLite owns the column memory only until the next step or finalize, so the bytes are copied
  // here. The explicit length keeps NUL bytes inside the value.
  static std::string Blob(sqlite3_stmt* stmt, int column) {
    const char* data = static_cast<const char*>(sqlite3_column_blob(stmt, column));
    return std::string(data, static_cast<std::size_t>(sqlite3_column_bytes(stmt, column)));
  }

  sqlite3* db_ = nullptr;
};

class SecureStoreTest : public testing::Test {
 protected:
  // The "data" directory is not created by the fixture; the store has to make it on first use.
  std::filesystem::path Dir() const { return temp_.Path() / "data"; }
  std::filesystem::path DbPath() const { return Dir() / SecureStore::kDatabaseFile; }
  std::filesystem::path KeyPath() const { return Dir() / SecureStore::kKeyFile; }

  testsupport::TempDir temp_;
};

TEST_F(SecureStoreTest, FirstRunHoldsNothingAndMakesAPrivateKeyFile) {
  SecureStore store(Dir());
  ASSERT_TRUE(store.IsPersistent());
  EXPECT_FALSE(store.HasKey("currentStage"));
  EXPECT_EQ(store.GetInt("currentStage"), 0);
  EXPECT_EQ(store.GetInt("currentStage", 7), 7);
  EXPECT_EQ(store.GetString("userKey"), "");
  EXPECT_EQ(store.GetString("userKey", "default"), "default");
  EXPECT_FALSE(store.GetBool("disabledSound"));
  EXPECT_TRUE(store.GetBool("disabledSound", true));

  // The struct keyword is required because stat also names the function called below.
  struct stat info {};
  ASSERT_EQ(::stat(KeyPath().c_str(), &info), 0);
  EXPECT_EQ(info.st_size, 32);
  // The mask drops the file type bits; 0600 leaves read and write to the owner and nothing to
  // group or others.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(SecureStoreTest, EveryTypeSurvivesAReopen) {
  const std::vector<std::int32_t> ints = {0, 1, -1, std::numeric_limits<std::int32_t>::min(),
                                          std::numeric_limits<std::int32_t>::max()};
  // The length 10 is given explicitly because a plain literal would end at the NUL after three
  // characters. The list also covers the empty string, multi-byte UTF-8 and a long value.
  const std::vector<std::string> strings = {"", "default", std::string("nul\0inside", 10),
                                            "\xc3\xbc\xe2\x82\xac", std::string(5000, 'x')};
  {
    SecureStore store(Dir());
    for (std::size_t i = 0; i < ints.size(); ++i) {
      ASSERT_TRUE(store.SetInt("int" + std::to_string(i), ints[i]));
    }
    for (std::size_t i = 0; i < strings.size(); ++i) {
      ASSERT_TRUE(store.SetString("string" + std::to_string(i), strings[i]));
    }
    ASSERT_TRUE(store.SetBool("on", true));
    ASSERT_TRUE(store.SetBool("off", false));
  }
  SecureStore store(Dir());
  for (std::size_t i = 0; i < ints.size(); ++i) {
    EXPECT_TRUE(store.HasKey("int" + std::to_string(i)));
    // The fallbacks 42 and "fallback" occur in neither list, so a lost entry cannot pass for a
    // stored 0 or "default".
    EXPECT_EQ(store.GetInt("int" + std::to_string(i), 42), ints[i]) << i;
  }
  for (std::size_t i = 0; i < strings.size(); ++i) {
    EXPECT_EQ(store.GetString("string" + std::to_string(i), "fallback"), strings[i]) << i;
  }
  EXPECT_TRUE(store.GetBool("on"));
  // The fallback is true here, so only a stored false can satisfy this; a missing key would read
  // as true.
  EXPECT_FALSE(store.GetBool("off", true));
  EXPECT_TRUE(store.HasKey("off"));
}

TEST_F(SecureStoreTest, KeysAreCaseSensitiveAndTheLastWriteOfAnyTypeWins) {
  SecureStore store(Dir());
  store.SetInt("userKey", 5);
  EXPECT_FALSE(store.HasKey("UserKey"));
  // The string replaces the integer under the same key; the two types do not have separate
  // entries.
  store.SetString("userKey", "abc");
  EXPECT_EQ(store.GetString("userKey"), "abc");

  testing::internal::CaptureStderr();
  // Another type than the stored one reads as the fallback, and is no damage to report.
  EXPECT_EQ(store.GetInt("userKey", -3), -3);
  EXPECT_TRUE(store.GetBool("userKey", true));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

  EXPECT_TRUE(store.DeleteKey("userKey"));
  EXPECT_FALSE(store.HasKey("userKey"));
  EXPECT_EQ(store.GetString("userKey", "gone"), "gone");
}

TEST_F(SecureStoreTest, NeitherValuesNorKeyNamesAppearInTheFiles) {
  auto expectHidden = [this] {
    for (const char* suffix : {"", "-wal"}) {
      std::filesystem::path file = DbPath();
      // += extends the file name itself, while / would add another path component.
      file += suffix;
      const std::string bytes = ReadFile(file);
      EXPECT_THAT(bytes, Not(HasSubstr("secret-user-key"))) << file;
      EXPECT_THAT(bytes, Not(HasSubstr("userKey"))) << file;
    }
  };
  {
    SecureStore store(Dir());
    ASSERT_TRUE(store.SetString("userKey", "secret-user-key"));
    // Shows that the journal really has content at this point. A missing file reads as empty, and
    // the search below would then pass without having looked at anything.
    ASSERT_FALSE(ReadFile(std::filesystem::path(DbPath()) += "-wal").empty());
    expectHidden();  // while the values sit in the journal
  }
  expectHidden();  // after the close moved them into the database file
  EXPECT_EQ(SecureStore(Dir()).GetString("userKey"), "secret-user-key");
}

// Where a stored blob is damaged: version, type, nonce, ciphertext, tag; or cut short.
struct Tamper {
  const char* name;
  // The byte to change, or with truncate the number of bytes to keep.
  int offset;  // negative: from the end
  bool truncate;
  // Mask XORed into the chosen byte. The default inverts its lowest bit; 0 would leave the value
  // undamaged.
  unsigned char flip = 0x01;
};

// GoogleTest finds this by argument-dependent lookup and prints the name in failure messages
// instead of the raw bytes of the struct.
void PrintTo(const Tamper& tamper, std::ostream* out) {
  *out << tamper.name;
}

class SecureStoreTamperTest : public SecureStoreTest, public testing::WithParamInterface<Tamper> {};

TEST_P(SecureStoreTamperTest, DamagedValueReadsAsAbsentAndIsReportedOnce) {
  {
    SecureStore store(Dir());
    store.SetString("userKey", "secret-user-key");
  }
  {
    RawDatabase raw(DbPath());
    auto rows = raw.Entries();
    ASSERT_EQ(rows.size(), 1u);
    std::string value = rows[0].value;
    const Tamper& tamper = GetParam();
    // Offset -1 on a value of 30 bytes gives 30 - 1 = 29, the last byte. The sign is removed
    // before the cast so that the subtraction stays within unsigned range.
    const std::size_t at = tamper.offset >= 0
                               ? static_cast<std::size_t>(tamper.offset)
                               : value.size() - static_cast<std::size_t>(-tamper.offset);
    if (tamper.truncate) {
      value.resize(at);
    } else {
      // XOR changes the byte for any mask but 0. For StringMadeInt the mask is 's' ^ 'i', which
      // turns a stored 's' into exactly 'i': a valid type mark that does not belong to this value.
      value[at] = static_cast<char>(value[at] ^ tamper.flip);
    }
    raw.SetValue(rows[0].id, value);
  }

  SecureStore store(Dir());
  // Capturing starts after the store is open, so only the four reads below are counted. They must
  // produce a single line between them, which shows that a damaged key is reported once and not on
  // each access.
  testing::internal::CaptureStderr();
  EXPECT_FALSE(store.HasKey("userKey"));
  EXPECT_EQ(store.GetString("userKey", "default"), "default");
  EXPECT_EQ(store.GetInt("userKey", 9), 9);
  EXPECT_FALSE(store.HasKey("userKey"));
  const auto lines = Lines(testing::internal::GetCapturedStderr());
  ASSERT_EQ(lines.size(), 1u);
  // The report has to name the key so that the damage can be located, but must not leak any part
  // of the value.
  EXPECT_THAT(lines[0], HasSubstr("userKey"));
  EXPECT_THAT(lines[0], Not(HasSubstr("secret")));

  // A new write replaces the damaged value.
  ASSERT_TRUE(store.SetString("userKey", "fresh"));
  EXPECT_EQ(store.GetString("userKey"), "fresh");
}

// The lambda takes the test name from the table entry, so names must be unique and made of
// letters, digits or underscores. "Truncated" keeps 10 bytes of the value and "Emptied" keeps
// none.
INSTANTIATE_TEST_SUITE_P(Places, SecureStoreTamperTest,
                         testing::Values(Tamper{"Version", 0, false}, Tamper{"Type", 1, false},
                                         Tamper{"StringMadeInt", 1, false, 's' ^ 'i'},
                                         Tamper{"Nonce", 2, false}, Tamper{"Ciphertext", 14, false},
                                         Tamper{"Tag", -1, false}, Tamper{"Truncated", 10, true},
                                         Tamper{"Emptied", 0, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// Both blobs are undamaged in themselves and only sit under the wrong id. That they read as absent
// shows a value is tied to its key and cannot be moved to another one.
TEST_F(SecureStoreTest, ValuesSwappedBetweenKeysReadAsAbsent) {
  {
    SecureStore store(Dir());
    store.SetString("userKey", "alice");
    store.SetString("friendKey", "bob");
  }
  {
    RawDatabase raw(DbPath());
    auto rows = raw.Entries();
    ASSERT_EQ(rows.size(), 2u);
    // rows holds copies, so the second call still has the original value of the first row after
    // this one overwrites it.
    raw.SetValue(rows[0].id, rows[1].value);
    raw.SetValue(rows[1].id, rows[0].value);
  }
  SecureStore store(Dir());
  testing::internal::CaptureStderr();
  EXPECT_EQ(store.GetString("userKey", "none"), "none");
  EXPECT_EQ(store.GetString("friendKey", "none"), "none");
  EXPECT_EQ(Lines(testing::internal::GetCapturedStderr()).size(), 2u);
}

TEST_F(SecureStoreTest, GarbageDatabaseIsMovedAsideAndAFreshOneWorks) {
  {
    SecureStore store(Dir());
    store.SetInt("currentStage", 12);
  }
  const std::string garbage(8192, '\x5a');
  WriteFile(DbPath(), garbage);

  // Capturing begins before the store is opened here, because the move is reported while opening.
  testing::internal::CaptureStderr();
  {
    SecureStore store(Dir());
    EXPECT_TRUE(store.IsPersistent());
    EXPECT_FALSE(store.HasKey("currentStage"));
    ASSERT_TRUE(store.SetInt("currentStage", 3));
  }
  const auto lines = Lines(testing::internal::GetCapturedStderr());
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_THAT(lines[0], HasSubstr("moved to"));

  const auto aside = FilesStartingWith(Dir(), "save.db.corrupt-");
  ASSERT_EQ(aside.size(), 1u);
  // The unreadable file must be kept byte for byte, not just renamed after a rewrite.
  EXPECT_EQ(ReadFile(aside[0]), garbage);
  EXPECT_EQ(SecureStore(Dir()).GetInt("currentStage"), 3);
}

TEST_F(SecureStoreTest, DamagedKeyFileStartsAFreshStoreAndKeepsTheOldFiles) {
  {
    SecureStore store(Dir());
    store.SetInt("currentStage", 12);
  }
  // Five bytes where a key file has 32, so the length alone gives the damage away.
  WriteFile(KeyPath(), "short");

  testing::internal::CaptureStderr();
  {
    SecureStore store(Dir());
    EXPECT_TRUE(store.IsPersistent());
    EXPECT_FALSE(store.HasKey("currentStage"));
    ASSERT_TRUE(store.SetInt("currentStage", 4));
  }
  const std::string report = testing::internal::GetCapturedStderr();
  EXPECT_THAT(report, HasSubstr("key file"));

  const auto oldKeys = FilesStartingWith(Dir(), "save.key.damaged-");
  ASSERT_EQ(oldKeys.size(), 1u);
  EXPECT_EQ(ReadFile(oldKeys[0]), "short");
  // The old database cannot be read with a new key, so it is set aside along with the damaged key
  // file.
  EXPECT_EQ(FilesStartingWith(Dir(), "save.db.wrongkey-").size(), 1u);
  EXPECT_EQ(std::filesystem::file_size(KeyPath()), 32u);
  EXPECT_EQ(SecureStore(Dir()).GetInt("currentStage"), 4);
}

TEST_F(SecureStoreTest, DatabaseWithoutItsKeyIsMovedAsideNotMixedWithNewValues) {
  {
    SecureStore store(Dir());
    store.SetInt("currentStage", 12);
  }
  // Unlike the damaged key above, nothing is left to keep here. A new key is made, and the old
  // database no longer fits it.
  std::filesystem::remove(KeyPath());
  testing::internal::CaptureStderr();
  SecureStore store(Dir());
  EXPECT_THAT(testing::internal::GetCapturedStderr(), HasSubstr("does not match the key file"));
  EXPECT_EQ(FilesStartingWith(Dir(), "save.db.wrongkey-").size(), 1u);
  EXPECT_FALSE(store.HasKey("currentStage"));
  EXPECT_TRUE(store.SetInt("currentStage", 1));
}

TEST_F(SecureStoreTest, MissingParentsAreCreatedAndAnUnusableDirectoryRunsInMemory) {
  const auto nested = temp_.Path() / "a" / "b" / "c";
  EXPECT_TRUE(SecureStore(nested).IsPersistent());

  // A regular file in place of a parent directory makes creation fail for any user, whereas
  // permission bits would not stop root.
  const auto blocked = temp_.Path() / "file";
  WriteFile(blocked, "not a directory");
  testing::internal::CaptureStderr();
  SecureStore store(blocked / "data");
  EXPECT_EQ(Lines(testing::internal::GetCapturedStderr()).size(), 1u);
  EXPECT_FALSE(store.IsPersistent());
  // Kept for the run, and the write says that it was not stored.
  EXPECT_FALSE(store.SetString("userKey", "kept for this run"));
  EXPECT_EQ(store.GetString("userKey"), "kept for this run");
}

// Unset, non-numeric, zero or negative settings all give 50, since atoi returns 0 for text without
// a number; "200" gives 200.
int KillRepeats() {
  const char* text = std::getenv("POPFIELD_KILL_REPEATS");
  const int repeats = text ? std::atoi(text) : 0;
  return repeats > 0 ? repeats : 50;
}

// False at the end of the pipe or on an error, in which case value must not be used. Writes this
// small are atomic on a pipe, so a counter does not arrive in halves.
bool ReadCounter(int fd, std::int32_t& value) {
  return ::read(fd, &value, sizeof value) == static_cast<ssize_t>(sizeof value);
}

// The child writes an increasing counter, each value committed before it is sent to the parent.
[[noreturn]] void WriteCountersUntilKilled(const std::filesystem::path& dir, int reportFd) {
  SecureStore store(dir);
  // _exit skips the exit handlers and stream flushing that the forked child inherited from the
  // test runner. The codes 3, 4 and 5 tell the parent which step failed.
  if (!store.IsPersistent()) ::_exit(3);
  // Continues from the stored value, so counters keep rising from round to round.
  std::int32_t value = store.GetInt("counter");
  for (;;) {
    ++value;
    if (!store.SetInt("counter", value)) ::_exit(4);
    if (::write(reportFd, &value, sizeof value) != static_cast<ssize_t>(sizeof value)) ::_exit(5);
  }
}

TEST_F(SecureStoreTest, KillDuringWritesLeavesAnIntactStoreHoldingACommittedValue) {
  // The temporary store is closed again before the first fork, since an SQLite connection must not
  // be carried into a child process.
  ASSERT_TRUE(SecureStore(Dir()).SetInt("counter", 0));
  const int repeats = KillRepeats();
  // A fixed seed repeats the same series of delays on each run with the same standard library.
  std::mt19937 random(20240611);
  std::uniform_int_distribution<int> delayMicroseconds(0, 4000);
  std::int32_t previous = 0;
  for (int round = 0; round < repeats; ++round) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::close(fds[0]);
      // Never returns, so the child cannot go on to run the parent's half of the loop.
      WriteCountersUntilKilled(Dir(), fds[1]);
    }
    ::close(fds[1]);
    std::int32_t last = 0;
    // Blocks until the first commit is reported, so the kill lands during later writes and not
    // during startup. It gives false if the child exited early.
    const bool started = ReadCounter(fds[0], last);
    std::this_thread::sleep_for(std::chrono::microseconds(delayMicroseconds(random)));
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    // Counters sent before the kill stay in the pipe after the child is dead. The loop ends
    // because the parent closed its own copy of the write end; with that open, read would block
    // forever.
    for (std::int32_t value; ReadCounter(fds[0], value);) last = value;
    ::close(fds[0]);
    // Checked only after the child is reaped and the pipe closed, so a failure leaves neither
    // behind.
    ASSERT_TRUE(started) << "child exited with " << WEXITSTATUS(status) << " in round " << round;

    EXPECT_EQ(RawDatabase(DbPath()).IntegrityCheck(), "ok") << "round " << round;
    // If the child committed 58 but had only reported 57, last is 57 and the stored 58 is
    // accepted. A lost counter would read as -1 and fail.
    const std::int32_t stored = SecureStore(Dir()).GetInt("counter", -1);
    // The child may die after a commit and before reporting it.
    EXPECT_TRUE(stored == last || stored == last + 1)
        << "round " << round << ": stored " << stored << ", last reported " << last;
    // At least one commit was reported in this round on top of the previous value, so an equal
    // value would mean that commit was lost.
    EXPECT_GT(stored, previous);
    previous = stored;
  }
}

}  // namespace
