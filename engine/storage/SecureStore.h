// The game's persistent key-value store of 32-bit ints, strings and booleans. Values are sealed
// with AES-256-GCM under a per-installation key kept beside the database, so a player can
// neither read nor edit them with a text editor or the sqlite3 shell.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace engine {

class Database;

// Layout in the data directory: "save.db" (SQLite, WAL, synchronous=FULL, one commit per write)
// and "save.key" (32 random bytes, mode 0600). Key names are stored only as HMAC-SHA256 digests,
// values as version|type|nonce|ciphertext|tag with the version, type and key name bound in as
// additional data, so a value copied to another key or type fails its check.
//
// Outside damage never stops the game: a value that fails its check reads as absent and is
// reported once per key; a damaged database is renamed "save.db.corrupt-<unix time>"; a damaged
// key file is renamed "save.key.damaged-<unix time>" and, since the database cannot be read
// without it, the database is renamed "save.db.wrongkey-<unix time>"; both then start fresh.
// Nothing is deleted. Main thread only.
class SecureStore {
 public:
  static constexpr const char* kDatabaseFile = "save.db";
  static constexpr const char* kKeyFile = "save.key";

  // Creates `dataDir` (with parents) when missing. When no file can be kept there, the store
  // still works, in memory only (IsPersistent() false).
  explicit SecureStore(const std::filesystem::path& dataDir);
  SecureStore(const SecureStore&) = delete;
  SecureStore& operator=(const SecureStore&) = delete;
  ~SecureStore();

  bool IsPersistent() const;

  // True when the key holds a value that passes its check, of whichever type.
  bool HasKey(std::string_view key) const;
  // A key holding a value of another type reads as `fallback`.
  std::int32_t GetInt(std::string_view key, std::int32_t fallback = 0) const;
  std::string GetString(std::string_view key, std::string_view fallback = "") const;
  bool GetBool(std::string_view key, bool fallback = false) const;

  // Each write is committed before it returns; false when it could not be stored.
  bool SetInt(std::string_view key, std::int32_t value);
  bool SetString(std::string_view key, std::string_view value);
  bool SetBool(std::string_view key, bool value);
  bool DeleteKey(std::string_view key);

 private:
  enum class ValueType : unsigned char { Int = 'i', String = 's', Bool = 'b' };
  using Key = std::array<unsigned char, 32>;

  void OpenDatabase(const std::filesystem::path& path, const Key& keyCheck);
  bool KeyMatchesDatabase(const Key& keyCheck);
  std::string RowId(std::string_view key) const;
  // The authentic plaintext stored under `key`, or nothing; `type` receives the stored type.
  std::optional<std::string> Read(std::string_view key, ValueType& type) const;
  std::optional<std::string> ReadAs(std::string_view key, ValueType wanted) const;
  bool Write(std::string_view key, ValueType type, std::string_view plaintext);

  Key valueKey_{};
  Key nameKey_{};
  std::unique_ptr<Database> db_;
  mutable std::set<std::string, std::less<>> reported_;
  bool writeFailureReported_ = false;
};

}  // namespace engine
