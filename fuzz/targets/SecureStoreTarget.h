// Fuzz target: the values of the save database. The fuzzed bytes are written into the store's
// table from outside (a second connection, as a player's editor or a torn write would), then the
// store reads every key. A value whose stored bytes are not exactly what the store wrote for
// that key must read as absent (the fallback), and nothing may crash.
#pragma once

#include <sqlite3.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/storage/SecureStore.h"
#include "fuzz/targets/FuzzCheck.h"

namespace fuzz {

class SavedValues {
 public:
  static constexpr std::array<const char*, 3> kKeys = {"currentStage", "userKey", "disabledSound"};
  static constexpr std::int32_t kStage = 41;
  static constexpr const char* kUserKey = "player-key";

  explicit SavedValues(const std::filesystem::path& dir) : store_(dir) {
    if (!store_.IsPersistent() || !store_.SetInt(kKeys[0], kStage) ||
        !store_.SetString(kKeys[1], kUserKey) || !store_.SetBool(kKeys[2], true))
      std::abort();
    if (sqlite3_open((dir / engine::SecureStore::kDatabaseFile).c_str(), &db_) != SQLITE_OK)
      std::abort();
    sqlite3_busy_timeout(db_, 1000);
    sqlite3_exec(db_, "PRAGMA synchronous=OFF", nullptr, nullptr, nullptr);
    // Rows in a fixed order; which row is which key does not matter, only that each is one.
    sqlite3_stmt* select = nullptr;
    sqlite3_prepare_v2(db_, "SELECT id, value FROM entries ORDER BY id", -1, &select, nullptr);
    while (sqlite3_step(select) == SQLITE_ROW) {
      ids_.push_back(Column(select, 0));
      originals_.push_back(Column(select, 1));
    }
    sqlite3_finalize(select);
    if (ids_.size() != kKeys.size()) std::abort();
  }
  ~SavedValues() { sqlite3_close(db_); }

  size_t Rows() const { return ids_.size(); }
  const std::string& Original(size_t row) const { return originals_[row]; }

  void Put(size_t row, const std::string& value) {
    sqlite3_stmt* update = nullptr;
    sqlite3_prepare_v2(db_, "UPDATE entries SET value = ?1 WHERE id = ?2", -1, &update, nullptr);
    sqlite3_bind_blob(update, 1, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
    sqlite3_bind_blob(update, 2, ids_[row].data(), static_cast<int>(ids_[row].size()),
                      SQLITE_TRANSIENT);
    if (sqlite3_step(update) != SQLITE_DONE) std::abort();
    sqlite3_finalize(update);
  }

  // Whether each key reads as what was saved (true) or as absent (false); a third outcome, a
  // value that is neither, breaks the property at once.
  std::array<bool, 3> ReadBack() const {
    const bool stage = store_.HasKey(kKeys[0]);
    Check(store_.GetInt(kKeys[0], -7) == (stage ? kStage : -7), "the stage is saved or absent");
    const bool user = store_.HasKey(kKeys[1]);
    Check(store_.GetString(kKeys[1], "fallback") == (user ? kUserKey : "fallback"),
          "the user key is saved or absent");
    const bool sound = store_.HasKey(kKeys[2]);
    Check(store_.GetBool(kKeys[2], false) == sound, "the switch is saved or absent");
    // A key read as another type never reads as a value.
    Check(store_.GetString(kKeys[0], "x") == "x" && store_.GetInt(kKeys[1], 3) == 3 &&
              store_.GetInt(kKeys[2], 5) == 5,
          "no value reads as another type");
    return {stage, user, sound};
  }

 private:
  static std::string Column(sqlite3_stmt* statement, int column) {
    const auto* bytes = static_cast<const char*>(sqlite3_column_blob(statement, column));
    return std::string(bytes ? bytes : "",
                       static_cast<size_t>(sqlite3_column_bytes(statement, column)));
  }

  engine::SecureStore store_;
  sqlite3* db_ = nullptr;
  std::vector<std::string> ids_;
  std::vector<std::string> originals_;
};

// The first byte picks the row and how the rest is used: as the whole value, as a patch laid
// over the value the store wrote (which keeps most of its layout, so the header and the sealed
// part are reached), or as a patch over another key's value moved into this row.
inline int SecureStoreOneInput(SavedValues& saved, const uint8_t* data, size_t size) {
  if (size == 0) return 0;

  const size_t row = data[0] % saved.Rows();
  const int mode = (data[0] / 4) % 3;
  const std::string rest(AsText(data + 1, size - 1));
  std::string value;
  if (mode == 0) {
    value = rest;
  } else {
    value = saved.Original(mode == 1 ? row : (row + 1) % saved.Rows());
    // Pairs of (offset, byte) laid over the value; an offset past its end cuts it there.
    for (size_t i = 0; i + 1 < rest.size(); i += 2) {
      const auto offset = static_cast<unsigned char>(rest[i]);
      if (offset >= value.size()) {
        value.resize(offset % (value.size() + 1));
      } else {
        value[offset] = rest[i + 1];
      }
    }
  }
  saved.Put(row, value);
  const std::array<bool, 3> read = saved.ReadBack();
  // Rows are ordered by their digest, not by key, so the row put is told by its bytes: exactly
  // the rows still holding their own original read as saved.
  int intact = 0;
  for (size_t r = 0; r < saved.Rows(); ++r) intact += (r != row || value == saved.Original(r));
  Check(read[0] + read[1] + read[2] == intact, "exactly the untouched values read as saved");
  saved.Put(row, saved.Original(row));
  const std::array<bool, 3> restored = saved.ReadBack();
  Check(restored[0] && restored[1] && restored[2], "the values the store wrote read back");
  return 0;
}

}  // namespace fuzz
