// The game's persistent key-value store of 32-bit ints, strings and booleans. Values are sealed
// with AES-256-GCM under a per-installation key kept beside the database, so a player can
// neither read nor edit them with a text editor or the sqlite3 shell.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "engine/storage/DirectoryLock.h"

namespace engine {

class Database;

// Layout in the data directory: "save.db" (SQLite, WAL, synchronous=FULL, one commit per write),
// "save.key" (32 random bytes, mode 0600) and "save.lock" (empty; an advisory lock on it is held
// for the store's life). Key names are stored only as HMAC-SHA256 digests, values as
// version|type|nonce|ciphertext|tag with the version, type and key name bound in as additional
// data, so a value copied to another key or type fails its check.
//
// Outside damage never stops the game: a value that fails its check reads as absent and is
// reported once per key; a damaged database (not a database, failing its check, or with tables
// that are not this store's) is renamed "save.db.corrupt-<unix time>"; a missing or malformed key
// file is replaced, the damaged one renamed "save.key.damaged-<unix time>" and, since the
// database cannot be read without its key, the database renamed "save.db.wrongkey-<unix time>";
// both then start fresh. Nothing is deleted.
//
// What is no damage leaves every file as it is: a full disk, an I/O error (of any kind: a read
// that fails with EIO while the save is checked is no damage, although SQLite reports some as
// corruption), a key file or save that cannot be read or written now (permissions, a read-only
// folder), another process holding the lock. The session then goes on from memory: what can be
// read is read, every write is kept for the session (reads return it) and tried again at the
// next write, and one line on standard error per condition says that progress will not be kept.
// A process that finds the lock taken, or a save that it cannot read, never writes at all, so
// that neither another instance's progress nor the unread one is undone. Main thread only.
class SecureStore {
 public:
  static constexpr const char* kDatabaseFile = "save.db";
  static constexpr const char* kKeyFile = "save.key";
  static constexpr const char* kLockFile = "save.lock";

  // Creates `dataDir` (with parents) when missing.
  explicit SecureStore(const std::filesystem::path& dataDir);
  SecureStore(const SecureStore&) = delete;
  SecureStore& operator=(const SecureStore&) = delete;
  ~SecureStore();

  // True while every value of the session is stored in the save.
  bool IsPersistent() const;

  // True when the key holds a value that passes its check, of whichever type.
  bool HasKey(std::string_view key) const;
  // A key holding a value of another type reads as `fallback`.
  std::int32_t GetInt(std::string_view key, std::int32_t fallback = 0) const;
  std::string GetString(std::string_view key, std::string_view fallback = "") const;
  bool GetBool(std::string_view key, bool fallback = false) const;

  // Each write is committed before it returns true. False when it could not be stored: the
  // value is still what this session reads, and the next write tries to store it again.
  bool SetInt(std::string_view key, std::int32_t value);
  bool SetString(std::string_view key, std::string_view value);
  bool SetBool(std::string_view key, bool value);
  bool DeleteKey(std::string_view key);

 private:
  enum class ValueType : unsigned char { Int = 'i', String = 's', Bool = 'b' };
  using Key = std::array<unsigned char, 32>;
  // What stops the store from writing; each is reported once per session.
  enum class Obstacle {
    NoFolder,
    OtherInstance,
    NoLock,
    KeyUnreadable,
    KeyUnwritable,
    SaveUnusable,
    WriteFailed,
  };
  // A value of this session that is not in the save (yet); `deleted` for a removed key.
  struct Unsaved {
    ValueType type{};
    std::string plaintext;
    bool deleted = false;
  };

  // Folder, lock, key and database, in that order, ready for writing; on failure `obstacle`
  // and `why` tell what is in the way.
  bool OpenForWriting(Obstacle& obstacle, std::string& why);
  bool UseKeyFile(Obstacle& obstacle, std::string& why);
  bool OpenDatabase(std::string& why);
  // Reads the rows of a save that cannot be written, to play the session from; a save that is
  // there but cannot be read is then never written by this session.
  void ReadWhatCanBeRead();
  enum class SavedRows { Read, None, Unreadable };
  // Every row of the save, or None where it holds no progress yet, or Unreadable.
  SavedRows ReadSavedRows();
  void AdoptKey(Key& master);
  void ReportOnce(Obstacle obstacle, const std::string& message);
  // Writes every unsaved value in one transaction, opening the save first when needed.
  bool StoreUnsaved();

  std::string RowId(std::string_view key) const;
  // The authentic plaintext stored under `key`, or nothing; `type` receives the stored type.
  std::optional<std::string> Read(std::string_view key, ValueType& type) const;
  std::optional<std::string> ReadAs(std::string_view key, ValueType wanted) const;
  bool Write(std::string_view key, Unsaved value);

  std::filesystem::path dir_;
  DirectoryLock lock_;
  bool keyFromFile_ = false;  // the keys below belong to the key file
  Key valueKey_{};
  Key nameKey_{};
  Key keyCheck_{};
  std::unique_ptr<Database> db_;  // the save, open for writing
  // false once another process is found holding the lock, or the save found cannot be read
  bool mayRetry_ = true;
  bool recoveryReported_ = false;
  std::map<std::string, std::string, std::less<>> readOnly_;  // row id -> stored value
  std::map<std::string, Unsaved, std::less<>> unsaved_;       // key name -> value
  mutable std::set<std::string, std::less<>> reported_;
  std::set<Obstacle> obstaclesReported_;
};

}  // namespace engine
