#include "engine/storage/Database.h"

#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <system_error>
#include <utility>

namespace engine {

namespace {

constexpr int kBusyTimeoutMs = 2000;

void Report(std::string_view label, const std::string& message) {
  std::fprintf(stderr, "[%.*s] %s\n", static_cast<int>(label.size()), label.data(),
               message.c_str());
}

// The one-row answer of a pragma, or empty when it failed.
std::string PragmaValue(Database& db, std::string_view sql) {
  Statement stmt = db.Prepare(sql);
  if (stmt.Step() != Statement::StepResult::Row) return {};
  return stmt.ColumnText(0);
}

// Sets the connection up and checks the file; empty string on success, else what went wrong.
std::string SetUp(Database& db, std::string_view schemaSql) {
  if (PragmaValue(db, "PRAGMA journal_mode=WAL") != "wal" && !db.IsInMemory()) {
    return "cannot switch to WAL: " + db.LastError();
  }
  if (!db.Exec("PRAGMA synchronous=FULL")) return "cannot set synchronous: " + db.LastError();
  std::string check = PragmaValue(db, "PRAGMA quick_check");
  if (check != "ok") {
    return check.empty() ? "check failed: " + db.LastError() : "check failed: " + check;
  }
  if (!db.Exec(schemaSql)) return "cannot create tables: " + db.LastError();
  return {};
}

// Failures that say nothing about the file itself: moving the file aside would not help.
bool IsTransient(int code) {
  return code == SQLITE_BUSY || code == SQLITE_LOCKED || code == SQLITE_NOMEM;
}

}  // namespace

Statement::Statement(Statement&& other) noexcept : stmt_(std::exchange(other.stmt_, nullptr)) {}

Statement& Statement::operator=(Statement&& other) noexcept {
  if (this != &other) {
    sqlite3_finalize(stmt_);
    stmt_ = std::exchange(other.stmt_, nullptr);
  }
  return *this;
}

Statement::~Statement() {
  sqlite3_finalize(stmt_);
}

bool Statement::BindInt(int index, std::int64_t value) {
  return stmt_ && sqlite3_bind_int64(stmt_, index, value) == SQLITE_OK;
}

bool Statement::BindText(int index, std::string_view value) {
  return stmt_ && sqlite3_bind_text64(stmt_, index, value.data(), value.size(), SQLITE_TRANSIENT,
                                      SQLITE_UTF8) == SQLITE_OK;
}

bool Statement::BindBlob(int index, std::span<const unsigned char> value) {
  // A null pointer would bind SQL NULL; an empty blob must stay a blob.
  static const unsigned char kEmpty = 0;
  const void* data = value.empty() ? &kEmpty : value.data();
  return stmt_ &&
         sqlite3_bind_blob64(stmt_, index, data, value.size(), SQLITE_TRANSIENT) == SQLITE_OK;
}

Statement::StepResult Statement::Step() {
  if (!stmt_) return StepResult::Error;
  switch (sqlite3_step(stmt_)) {
    case SQLITE_ROW:
      return StepResult::Row;
    case SQLITE_DONE:
      return StepResult::Done;
    default:
      return StepResult::Error;
  }
}

void Statement::Reset() {
  if (!stmt_) return;
  sqlite3_reset(stmt_);
  sqlite3_clear_bindings(stmt_);
}

std::int64_t Statement::ColumnInt(int column) const {
  return stmt_ ? sqlite3_column_int64(stmt_, column) : 0;
}

std::string Statement::ColumnText(int column) const {
  if (!stmt_) return {};
  const unsigned char* text = sqlite3_column_text(stmt_, column);
  if (!text) return {};
  return std::string(reinterpret_cast<const char*>(text),
                     static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column)));
}

std::string Statement::ColumnBlob(int column) const {
  if (!stmt_) return {};
  const void* data = sqlite3_column_blob(stmt_, column);
  if (!data) return {};
  return std::string(static_cast<const char*>(data),
                     static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column)));
}

bool Statement::ColumnIsNull(int column) const {
  return !stmt_ || sqlite3_column_type(stmt_, column) == SQLITE_NULL;
}

std::unique_ptr<Database> Database::Open(const std::filesystem::path& path, std::string& error) {
  sqlite3* handle = nullptr;
  int rc =
      sqlite3_open_v2(path.c_str(), &handle, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  if (rc != SQLITE_OK) {
    error = handle ? sqlite3_errmsg(handle) : sqlite3_errstr(rc);
    sqlite3_close_v2(handle);
    return nullptr;
  }
  sqlite3_busy_timeout(handle, kBusyTimeoutMs);
  return std::unique_ptr<Database>(new Database(handle, false));
}

std::unique_ptr<Database> Database::OpenInMemory() {
  sqlite3* handle = nullptr;
  if (sqlite3_open_v2(":memory:", &handle, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
      SQLITE_OK) {
    sqlite3_close_v2(handle);
    return nullptr;
  }
  return std::unique_ptr<Database>(new Database(handle, true));
}

std::unique_ptr<Database> Database::OpenDurable(const std::filesystem::path& path,
                                                std::string_view schemaSql,
                                                std::string_view label) {
  for (int attempt = 0; attempt < 2; ++attempt) {
    std::string error;
    int code = SQLITE_CANTOPEN;
    std::unique_ptr<Database> db = Open(path, error);
    if (db) {
      error = SetUp(*db, schemaSql);
      if (error.empty()) return db;
      code = db->LastErrorCode();
      db.reset();  // the handle must be closed before its file is renamed
    }
    std::error_code ec;
    bool exists = std::filesystem::exists(path, ec);
    if (attempt > 0 || !exists || IsTransient(code)) {
      Report(label, "cannot open " + path.string() + " (" + error +
                        "); running without saving this session");
      break;
    }
    auto now = std::chrono::duration_cast<std::chrono::seconds>(
                   std::chrono::system_clock::now().time_since_epoch())
                   .count();
    std::filesystem::path aside = MoveAside(path, ".corrupt-" + std::to_string(now));
    if (aside.empty()) {
      Report(label, "damaged database " + path.string() + " (" + error +
                        ") cannot be moved aside; running without saving this session");
      break;
    }
    Report(label, "damaged database " + path.string() + " (" + error + ") moved to " +
                      aside.string() + "; starting a fresh one");
  }
  std::unique_ptr<Database> memory = OpenInMemory();
  if (memory) SetUp(*memory, schemaSql);
  return memory;
}

Database::~Database() {
  sqlite3_close_v2(db_);
}

bool Database::Exec(std::string_view sql) {
  std::string text(sql);
  return sqlite3_exec(db_, text.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
}

Statement Database::Prepare(std::string_view sql) {
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(db_, sql.data(), static_cast<int>(sql.size()), &stmt, nullptr) !=
      SQLITE_OK) {
    sqlite3_finalize(stmt);
    return Statement();
  }
  return Statement(stmt);
}

std::string Database::LastError() const {
  return sqlite3_errmsg(db_);
}

int Database::LastErrorCode() const {
  return sqlite3_errcode(db_) & 0xff;
}

std::filesystem::path MoveAside(const std::filesystem::path& file, std::string_view suffix) {
  std::error_code ec;
  std::filesystem::path target = file;
  target += suffix;
  for (int n = 1; std::filesystem::exists(target, ec) || ec; ++n) {
    if (n > 1000) return {};
    target = file;
    target += std::string(suffix) + "." + std::to_string(n);
  }
  std::filesystem::rename(file, target, ec);
  if (ec) return {};
  for (const char* companion : {"-wal", "-shm"}) {
    std::filesystem::path from = file;
    from += companion;
    if (!std::filesystem::exists(from, ec)) continue;
    std::filesystem::path to = target;
    to += companion;
    std::filesystem::rename(from, to, ec);
  }
  return target;
}

}  // namespace engine
