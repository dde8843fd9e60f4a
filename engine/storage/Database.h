// RAII wrappers over an SQLite connection and its prepared statements, plus the durable open
// that both persistent stores share (WAL, full sync, damaged files moved aside, files that cannot
// be used now left alone).
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace engine {

// One prepared statement. Bind indices start at 1, column indices at 0. A statement that failed
// to prepare is "invalid": every call on it fails quietly and Step() reports an error.
class Statement {
 public:
  enum class StepResult { Row, Done, Error };

  Statement() = default;
  explicit Statement(sqlite3_stmt* stmt) : stmt_(stmt) {}
  Statement(Statement&& other) noexcept;
  Statement& operator=(Statement&& other) noexcept;
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  ~Statement();

  bool IsValid() const { return stmt_ != nullptr; }

  bool BindInt(int index, std::int64_t value);
  bool BindText(int index, std::string_view value);
  bool BindBlob(int index, std::span<const unsigned char> value);

  StepResult Step();
  // Step() expecting no row back; true when the statement ran to completion.
  bool Run() { return Step() == StepResult::Done; }
  void Reset();

  std::int64_t ColumnInt(int column) const;
  std::string ColumnText(int column) const;
  std::string ColumnBlob(int column) const;
  bool ColumnIsNull(int column) const;

 private:
  sqlite3_stmt* stmt_ = nullptr;
};

class Database {
 public:
  // Opens (creating) the file; nullptr and a message in `error` when SQLite refuses it.
  // Only opens the handle: SQLite reads the file lazily, so damage shows at the first query.
  static std::unique_ptr<Database> Open(const std::filesystem::path& path, std::string& error);
  static std::unique_ptr<Database> OpenInMemory();

  // The stores' way in: opens `path` for writing with WAL journaling and synchronous=FULL,
  // checks it with quick_check, runs `schemaSql` and checks that the tables have the layout
  // `schemaSql` gives them. Damage (a file that is not a database, fails its check or holds
  // other tables under our names) is renamed to "<name>.corrupt-<unix time>" (with its
  // -wal/-shm), reported as one line prefixed with `label`, and a fresh file is made.
  // Anything else that stops the open (a full disk, an I/O error, no permission, a read-only
  // file or folder, a busy file) says nothing about the file: it is left as it is, and the
  // result is nullptr with the reason in `unavailable`, for the caller to report. So is a check
  // that fails while the device reports any failure (EIO on a read shows as "unable to get the
  // page" or as corruption): the device failed, not necessarily the file.
  static std::unique_ptr<Database> OpenDurable(const std::filesystem::path& path,
                                               std::string_view schemaSql, std::string_view label,
                                               std::string& unavailable);

  // Opens an existing database for reading only, creating nothing. Where SQLite cannot set up
  // its shared-memory index beside the file (a read-only file or folder, a full disk), the file
  // is read as it stands on disk, without locks and without its journal: what a file nobody can
  // write holds. nullptr when nothing can be read.
  static std::unique_ptr<Database> OpenForReading(const std::filesystem::path& path);

  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;
  ~Database();

  // Runs one or more statements without parameters (schema, pragmas). Never for outside input.
  bool Exec(std::string_view sql);
  Statement Prepare(std::string_view sql);
  std::string LastError() const;
  int LastErrorCode() const;  // primary SQLite result code of the last failure
  bool IsInMemory() const { return inMemory_; }
  bool IsReadOnly() const;

 private:
  Database(sqlite3* db, bool inMemory) : db_(db), inMemory_(inMemory) {}

  sqlite3* db_;
  bool inMemory_;
};

// Renames `file` (and its "-wal"/"-shm" companions, if any) to "<file><suffix>", adding ".1",
// ".2"... when that name is taken. Returns the new path of the main file, or empty on failure.
std::filesystem::path MoveAside(const std::filesystem::path& file, std::string_view suffix);

}  // namespace engine
