/*
 * Keeps ints and strings in one SQLite table, each row tagged with a kind so that a read of the
 * other type finds no row. The constructor picks the backing once, a durable file or else a
 * database in memory, and reads and writes then run the same SQL on either. Both setters go
 * through Write. If even the memory database cannot be opened, db_ is null: getters return their
 * fallback and writes return false.
 */
#include "engine/storage/PreferenceStore.h"

#include <cstdio>
#include <system_error>

#include "engine/core/Log.h"
#include "engine/storage/Database.h"

namespace engine {

namespace {

// The kind tells which of number and text holds the value; the other one is NULL. IF NOT EXISTS
// lets the same text run on a new file and on one kept from an earlier session.
constexpr std::string_view kSchema =
    "CREATE TABLE IF NOT EXISTS prefs ("
    "  key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, number INTEGER, text TEXT"
    ") WITHOUT ROWID;";

void Report(const std::string& message) {
  LogF(LogLevel::Warning, "popfield: prefs: %s\n", message.c_str());
}

}  // namespace

PreferenceStore::PreferenceStore(const std::filesystem::path& dataDir) {
  std::error_code ec;
  std::filesystem::create_directories(dataDir, ec);
  if (ec) {
    Report("cannot create data directory " + dataDir.string() + " (" + ec.message() +
           "); preferences will not be kept");
    db_ = Database::OpenInMemory();
    if (db_) db_->Exec(kSchema);
    return;
  }
  std::string unavailable;
  db_ = Database::OpenDurable(dataDir / kDatabaseFile, kSchema, "prefs", unavailable);
  if (db_) return;
  // Not damage (a full disk, a read-only folder...): the file stays for a later run.
  Report("cannot open " + (dataDir / kDatabaseFile).string() + " (" + unavailable +
         "); preferences will not be kept this session");
  db_ = Database::OpenInMemory();
  if (db_) db_->Exec(kSchema);
}

PreferenceStore::~PreferenceStore() = default;

bool PreferenceStore::IsPersistent() const {
  return db_ && !db_->IsInMemory();
}

bool PreferenceStore::HasKey(std::string_view key) const {
  if (!db_) return false;
  Statement select = db_->Prepare("SELECT 1 FROM prefs WHERE key = ?1");
  select.BindText(1, key);
  return select.Step() == Statement::StepResult::Row;
}

std::int64_t PreferenceStore::GetInt(std::string_view key, std::int64_t fallback) const {
  if (!db_) return fallback;
  Statement select = db_->Prepare("SELECT number FROM prefs WHERE key = ?1 AND kind = ?2");
  select.BindText(1, key);
  select.BindInt(2, static_cast<int>(Kind::Int));
  return select.Step() == Statement::StepResult::Row ? select.ColumnInt(0) : fallback;
}

std::string PreferenceStore::GetString(std::string_view key, std::string_view fallback) const {
  if (!db_) return std::string(fallback);
  Statement select = db_->Prepare("SELECT text FROM prefs WHERE key = ?1 AND kind = ?2");
  select.BindText(1, key);
  select.BindInt(2, static_cast<int>(Kind::String));
  return select.Step() == Statement::StepResult::Row ? select.ColumnText(0) : std::string(fallback);
}

bool PreferenceStore::Write(std::string_view key, Kind kind, std::int64_t number,
                            std::string_view text) {
  if (!db_) return false;
  // REPLACE drops the old row whole, so a key set to 7 and then to "a" keeps only the string. A
  // parameter left unbound is stored as NULL, which is how the unused column is emptied.
  Statement upsert = db_->Prepare(
      "INSERT OR REPLACE INTO prefs (key, kind, number, text) VALUES (?1, ?2, ?3, ?4)");
  upsert.BindText(1, key);
  upsert.BindInt(2, static_cast<int>(kind));
  if (kind == Kind::Int) upsert.BindInt(3, number);
  if (kind == Kind::String) upsert.BindText(4, text);
  const bool ok = upsert.Run();
  // One warning per store object, so that a full disk does not log a line for every set; the
  // return value still tells each caller.
  if (!ok && !writeFailureReported_) {
    writeFailureReported_ = true;
    Report("cannot store \"" + std::string(key) + "\": " + db_->LastError());
  }
  return ok;
}

bool PreferenceStore::SetInt(std::string_view key, std::int64_t value) {
  return Write(key, Kind::Int, value, {});
}

bool PreferenceStore::SetString(std::string_view key, std::string_view value) {
  return Write(key, Kind::String, 0, value);
}

// Deleting a key that has no row also returns true, since the statement still runs to completion.
bool PreferenceStore::DeleteKey(std::string_view key) {
  if (!db_) return false;
  Statement remove = db_->Prepare("DELETE FROM prefs WHERE key = ?1");
  remove.BindText(1, key);
  return remove.Run();
}

bool PreferenceStore::DeleteAll() {
  return db_ && db_->Exec("DELETE FROM prefs");
}

}  // namespace engine
