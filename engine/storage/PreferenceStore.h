// The plain preference store of ints and strings that the reporting package keeps its own values
// in: unobscured, in its own SQLite file, apart from the game's store.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

class Database;

// "prefs.db" in the data directory, with the same durability as the game's store (WAL,
// synchronous=FULL, each write committed at once) and the same handling of a damaged file
// (renamed "prefs.db.corrupt-<unix time>", a fresh one started). A file that cannot be used now
// for another reason (a full disk, a read-only folder) is left as it is and the session keeps
// its preferences in memory. A key holds one value; reading it as the other type gives the
// fallback. Main thread only.
class PreferenceStore {
 public:
  static constexpr const char* kDatabaseFile = "prefs.db";

  // Creates `dataDir` (with parents) when missing; runs in memory when no file can be kept.
  explicit PreferenceStore(const std::filesystem::path& dataDir);
  PreferenceStore(const PreferenceStore&) = delete;
  PreferenceStore& operator=(const PreferenceStore&) = delete;
  ~PreferenceStore();

  bool IsPersistent() const;

  bool HasKey(std::string_view key) const;
  std::int64_t GetInt(std::string_view key, std::int64_t fallback = 0) const;
  std::string GetString(std::string_view key, std::string_view fallback = "") const;

  // Committed before returning; false when the value could not be stored.
  bool SetInt(std::string_view key, std::int64_t value);
  bool SetString(std::string_view key, std::string_view value);
  bool DeleteKey(std::string_view key);
  bool DeleteAll();

 private:
  enum class Kind : int { Int = 1, String = 2 };

  bool Write(std::string_view key, Kind kind, std::int64_t number, std::string_view text);

  std::unique_ptr<Database> db_;
  bool writeFailureReported_ = false;
};

}  // namespace engine
