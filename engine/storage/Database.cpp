#include "engine/storage/Database.h"

#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <system_error>
#include <utility>
#include <vector>

#include "engine/core/Log.h"

namespace engine {

namespace {

constexpr int kBusyTimeoutMs = 2000;

void Report(std::string_view label, const std::string& message) {
  LogF(LogLevel::Warning, "popfield: %.*s: %s\n", static_cast<int>(label.size()), label.data(),
       message.c_str());
}

// The one-row answer of a pragma, or empty when it failed.
std::string PragmaValue(Database& db, std::string_view sql) {
  Statement stmt = db.Prepare(sql);
  if (stmt.Step() != Statement::StepResult::Row) return {};
  return stmt.ColumnText(0);
}

// Failures that prove the file itself is bad. Everything else (I/O, a full disk, permissions,
// a read-only file, locks, memory) may pass and says nothing against the file.
bool IsDamage(int code) {
  return code == SQLITE_CORRUPT || code == SQLITE_NOTADB;
}

// What the device did wrong, as this thread's connections met it. SQLite turns some read
// failures (EIO among them: SQLITE_IOERR_CORRUPTFS) into SQLITE_CORRUPT at its interface and
// into "unable to get the page" lines of a check, so neither tells a damaged file from a device
// that failed to read a sound one. The file operations themselves still do: every connection of
// the durable stores goes through a pass-through VFS that notes each failure of the device.
struct DeviceFailures {
  int count = 0;
  std::string last;  // the latest, for the message
};

thread_local DeviceFailures deviceFailures;

// An I/O error of any kind, a full disk, a file that cannot be opened, no memory. A short read
// is not one: it is how the file's end shows, and a file cut short is damage.
bool IsDeviceFailure(int rc) {
  switch (rc & 0xff) {
    case SQLITE_IOERR:
      return rc != SQLITE_IOERR_SHORT_READ;
    case SQLITE_FULL:
    case SQLITE_CANTOPEN:
    case SQLITE_NOMEM:
      return true;
    default:
      return false;
  }
}

int Noted(int rc) {
  const int errorNumber = errno;  // the system's reason, before anything else can change it
  if (!IsDeviceFailure(rc)) return rc;
  ++deviceFailures.count;
  deviceFailures.last = sqlite3_errstr(rc);
  if ((rc & 0xff) == SQLITE_IOERR && errorNumber != 0)
    deviceFailures.last += std::string(" (") + std::strerror(errorNumber) + ")";
  return rc;
}

// A file of the watching VFS: its own header, then the underlying VFS's file in the same
// allocation.
struct WatchedFile {
  sqlite3_file base;
  sqlite3_file* real;
};

sqlite3_file* Real(sqlite3_file* file) {
  return reinterpret_cast<WatchedFile*>(file)->real;
}

const sqlite3_io_methods* RealMethods(sqlite3_file* file) {
  return Real(file)->pMethods;
}

const sqlite3_io_methods kWatchedMethods = {
    3,
    [](sqlite3_file* f) { return Noted(RealMethods(f)->xClose(Real(f))); },
    [](sqlite3_file* f, void* buffer, int amount, sqlite3_int64 offset) {
      return Noted(RealMethods(f)->xRead(Real(f), buffer, amount, offset));
    },
    [](sqlite3_file* f, const void* buffer, int amount, sqlite3_int64 offset) {
      return Noted(RealMethods(f)->xWrite(Real(f), buffer, amount, offset));
    },
    [](sqlite3_file* f, sqlite3_int64 size) {
      return Noted(RealMethods(f)->xTruncate(Real(f), size));
    },
    [](sqlite3_file* f, int flags) { return Noted(RealMethods(f)->xSync(Real(f), flags)); },
    [](sqlite3_file* f, sqlite3_int64* size) {
      return Noted(RealMethods(f)->xFileSize(Real(f), size));
    },
    [](sqlite3_file* f, int lock) { return Noted(RealMethods(f)->xLock(Real(f), lock)); },
    [](sqlite3_file* f, int lock) { return Noted(RealMethods(f)->xUnlock(Real(f), lock)); },
    [](sqlite3_file* f, int* out) {
      return Noted(RealMethods(f)->xCheckReservedLock(Real(f), out));
    },
    [](sqlite3_file* f, int op, void* arg) {
      return RealMethods(f)->xFileControl(Real(f), op, arg);
    },
    [](sqlite3_file* f) { return RealMethods(f)->xSectorSize(Real(f)); },
    [](sqlite3_file* f) { return RealMethods(f)->xDeviceCharacteristics(Real(f)); },
    [](sqlite3_file* f, int region, int size, int extend, void volatile** out) {
      if (RealMethods(f)->iVersion < 2) return SQLITE_IOERR_SHMMAP;
      return Noted(RealMethods(f)->xShmMap(Real(f), region, size, extend, out));
    },
    [](sqlite3_file* f, int offset, int n, int flags) {
      if (RealMethods(f)->iVersion < 2) return SQLITE_IOERR_SHMLOCK;
      return Noted(RealMethods(f)->xShmLock(Real(f), offset, n, flags));
    },
    [](sqlite3_file* f) {
      if (RealMethods(f)->iVersion >= 2) RealMethods(f)->xShmBarrier(Real(f));
    },
    [](sqlite3_file* f, int deleteFlag) {
      if (RealMethods(f)->iVersion < 2) return SQLITE_OK;
      return Noted(RealMethods(f)->xShmUnmap(Real(f), deleteFlag));
    },
    [](sqlite3_file* f, sqlite3_int64 offset, int amount, void** out) {
      if (RealMethods(f)->iVersion < 3) {
        *out = nullptr;
        return SQLITE_OK;
      }
      return Noted(RealMethods(f)->xFetch(Real(f), offset, amount, out));
    },
    [](sqlite3_file* f, sqlite3_int64 offset, void* page) {
      if (RealMethods(f)->iVersion < 3) return SQLITE_OK;
      return Noted(RealMethods(f)->xUnfetch(Real(f), offset, page));
    },
};

sqlite3_vfs* Under(sqlite3_vfs* vfs) {
  return static_cast<sqlite3_vfs*>(vfs->pAppData);
}

int WatchedOpen(sqlite3_vfs* vfs, const char* name, sqlite3_file* file, int flags, int* outFlags) {
  auto* watched = reinterpret_cast<WatchedFile*>(file);
  watched->real = reinterpret_cast<sqlite3_file*>(watched + 1);
  watched->real->pMethods = nullptr;
  const int rc = Noted(Under(vfs)->xOpen(Under(vfs), name, watched->real, flags, outFlags));
  if (rc != SQLITE_OK) {
    if (watched->real->pMethods) watched->real->pMethods->xClose(watched->real);
    file->pMethods = nullptr;
    return rc;
  }
  file->pMethods = &kWatchedMethods;
  return SQLITE_OK;
}

// The watching VFS's name, registered (not as the default) over the default VFS on first use;
// nullptr, for SQLite's default, where there is none to watch.
const char* WatchedVfsName() {
  static sqlite3_vfs vfs{};
  static const char* name = []() -> const char* {
    sqlite3_vfs* under = sqlite3_vfs_find(nullptr);
    if (!under) return nullptr;
    vfs.iVersion = std::min(under->iVersion, 3);
    vfs.szOsFile = static_cast<int>(sizeof(WatchedFile)) + under->szOsFile;
    vfs.mxPathname = under->mxPathname;
    vfs.zName = "popfield-watched";
    vfs.pAppData = under;
    vfs.xOpen = WatchedOpen;
    vfs.xDelete = [](sqlite3_vfs* v, const char* n, int sync) {
      return Under(v)->xDelete(Under(v), n, sync);
    };
    vfs.xAccess = [](sqlite3_vfs* v, const char* n, int flags, int* out) {
      return Under(v)->xAccess(Under(v), n, flags, out);
    };
    vfs.xFullPathname = [](sqlite3_vfs* v, const char* n, int size, char* out) {
      return Under(v)->xFullPathname(Under(v), n, size, out);
    };
    vfs.xDlOpen = [](sqlite3_vfs* v, const char* n) { return Under(v)->xDlOpen(Under(v), n); };
    vfs.xDlError = [](sqlite3_vfs* v, int size, char* out) {
      Under(v)->xDlError(Under(v), size, out);
    };
    vfs.xDlSym = [](sqlite3_vfs* v, void* handle, const char* symbol) {
      return Under(v)->xDlSym(Under(v), handle, symbol);
    };
    vfs.xDlClose = [](sqlite3_vfs* v, void* handle) { Under(v)->xDlClose(Under(v), handle); };
    vfs.xRandomness = [](sqlite3_vfs* v, int size, char* out) {
      return Under(v)->xRandomness(Under(v), size, out);
    };
    vfs.xSleep = [](sqlite3_vfs* v, int micros) { return Under(v)->xSleep(Under(v), micros); };
    vfs.xCurrentTime = [](sqlite3_vfs* v, double* out) {
      return Under(v)->xCurrentTime(Under(v), out);
    };
    vfs.xGetLastError = [](sqlite3_vfs* v, int size, char* out) {
      return Under(v)->xGetLastError(Under(v), size, out);
    };
    if (vfs.iVersion >= 2) {
      vfs.xCurrentTimeInt64 = [](sqlite3_vfs* v, sqlite3_int64* out) {
        return Under(v)->xCurrentTimeInt64(Under(v), out);
      };
    }
    if (vfs.iVersion >= 3) {
      vfs.xSetSystemCall = [](sqlite3_vfs* v, const char* n, sqlite3_syscall_ptr call) {
        return Under(v)->xSetSystemCall(Under(v), n, call);
      };
      vfs.xGetSystemCall = [](sqlite3_vfs* v, const char* n) {
        return Under(v)->xGetSystemCall(Under(v), n);
      };
      vfs.xNextSystemCall = [](sqlite3_vfs* v, const char* n) {
        return Under(v)->xNextSystemCall(Under(v), n);
      };
    }
    if (sqlite3_vfs_register(&vfs, 0) != SQLITE_OK) return nullptr;
    return vfs.zName;
  }();
  return name;
}

// A table's kind and columns (name, declared type, not-null flag, primary-key position), as
// one line; empty when no such name exists.
std::string Layout(Database& db, const std::string& table) {
  Statement kind = db.Prepare("SELECT type FROM sqlite_schema WHERE name = ?1");
  kind.BindText(1, table);
  if (kind.Step() != Statement::StepResult::Row) return {};
  std::string layout = kind.ColumnText(0);
  Statement columns =
      db.Prepare("SELECT name, type, \"notnull\", pk FROM pragma_table_info(?1) ORDER BY cid");
  columns.BindText(1, table);
  while (columns.Step() == Statement::StepResult::Row) {
    layout += " " + columns.ColumnText(0) + "|" + columns.ColumnText(1) + "|" +
              std::to_string(columns.ColumnInt(2)) + "|" + std::to_string(columns.ColumnInt(3));
  }
  return layout;
}

// Whether every table of `schemaSql` that the file already holds has the layout the schema
// gives it. Tables still missing are fine: the schema makes them.
bool HasExpectedLayout(Database& db, std::string_view schemaSql) {
  std::unique_ptr<Database> reference = Database::OpenInMemory();
  if (!reference || !reference->Exec(schemaSql)) return true;  // cannot tell: no verdict
  Statement tables = reference->Prepare("SELECT name FROM sqlite_schema WHERE type = 'table'");
  while (tables.Step() == Statement::StepResult::Row) {
    const std::string table = tables.ColumnText(0);
    const std::string found = Layout(db, table);
    if (!found.empty() && found != Layout(*reference, table)) return false;
  }
  return true;
}

// The first of a check's findings, for a one-line message: SQLite gives them all in one row,
// a line each, after a line naming the database.
std::string FirstFinding(std::string_view check) {
  constexpr std::string_view kHeading = "*** in database main ***\n";
  if (check.starts_with(kHeading)) check.remove_prefix(kHeading.size());
  const std::size_t end = check.find('\n');
  std::string first(check.substr(0, end));
  if (end != std::string_view::npos) first += " (and more)";
  return first;
}

struct SetUpResult {
  std::string problem;  // empty when the database is ready
  bool damage = false;
};

SetUpResult Failed(Database& db, const std::string& what, bool damage = false) {
  return {what + ": " + db.LastError(), damage || IsDamage(db.LastErrorCode())};
}

// Checks the file, then sets the connection up for writing. The checks come first and only
// read, so that a file found to be damage is set aside exactly as it was found.
SetUpResult SetUp(Database& db, std::string_view schemaSql) {
  // Known from the open alone; asked first, since a read on a read-only file would leave
  // read-only index files beside it that a later, writable session could not write through.
  if (db.IsReadOnly()) return {"the file is read-only"};
  const std::string check = PragmaValue(db, "PRAGMA quick_check");
  if (check.empty()) return Failed(db, "check failed");
  if (check != "ok") return {"check failed: " + FirstFinding(check), true};
  if (!HasExpectedLayout(db, schemaSql))
    return {"its tables are not the ones this store keeps", true};
  const std::string journal = PragmaValue(db, "PRAGMA journal_mode=WAL");
  if (journal.empty()) return Failed(db, "cannot switch to WAL");
  // The mode is refused without an error where the file cannot be written.
  if (journal != "wal") return {"cannot switch to WAL (" + journal + ")"};
  if (!db.Exec("PRAGMA synchronous=FULL")) return Failed(db, "cannot set synchronous");
  // A name the schema needs that something else already holds fails with a plain error.
  if (!db.Exec(schemaSql)) {
    const bool taken = db.LastErrorCode() == SQLITE_ERROR;
    return Failed(db, "cannot create tables", taken);
  }
  return {};
}

// "file:" URI of a path, with the characters a URI gives a meaning escaped, so that no part of
// the path is read as a parameter.
std::string FileUri(const std::filesystem::path& path) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string uri = "file:";
  for (unsigned char c : path.string()) {
    const bool plain = std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~';
    if (plain) {
      uri += static_cast<char>(c);
    } else {
      uri += '%';
      uri += kHex[c >> 4];
      uri += kHex[c & 0xf];
    }
  }
  return uri;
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
  int rc = sqlite3_open_v2(path.c_str(), &handle, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                           WatchedVfsName());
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
                                                std::string_view schemaSql, std::string_view label,
                                                std::string& unavailable) {
  for (int attempt = 0; attempt < 2; ++attempt) {
    std::string error;
    std::unique_ptr<Database> db = Open(path, error);
    if (!db) {
      unavailable = "cannot open it: " + error;
      return nullptr;
    }
    const int failuresBefore = deviceFailures.count;
    SetUpResult setUp = SetUp(*db, schemaSql);
    // A verdict reached while the device failed is the device's, not the file's.
    if (setUp.damage && deviceFailures.count != failuresBefore) {
      setUp = {"the device failed while it was checked: " + deviceFailures.last + "; " +
               setUp.problem};
    }
    if (setUp.problem.empty()) return db;
    db.reset();  // the handle must be closed before its file is renamed
    if (!setUp.damage) {
      unavailable = setUp.problem;
      return nullptr;
    }
    if (attempt > 0) {
      unavailable = "a fresh file fails too: " + setUp.problem;
      return nullptr;
    }
    auto now = std::chrono::duration_cast<std::chrono::seconds>(
                   std::chrono::system_clock::now().time_since_epoch())
                   .count();
    std::filesystem::path aside = MoveAside(path, ".corrupt-" + std::to_string(now));
    if (aside.empty()) {
      unavailable = "it is damaged (" + setUp.problem + ") and cannot be moved aside";
      return nullptr;
    }
    Report(label, "damaged database " + path.string() + " (" + setUp.problem + ") moved to " +
                      aside.string() + "; starting a fresh one");
  }
  return nullptr;
}

std::unique_ptr<Database> Database::OpenForReading(const std::filesystem::path& path) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) return nullptr;
  // As any reader would where the index files SQLite keeps beside the file can be made as
  // writable as they must be for later sessions; else, or when that fails, the file alone as it
  // stands.
  std::vector<std::string> names;
  if (::access(path.c_str(), W_OK) == 0 && ::access(path.parent_path().c_str(), W_OK) == 0)
    names.push_back(path.string());
  names.push_back(FileUri(path) + "?immutable=1");
  for (const std::string& name : names) {
    sqlite3* handle = nullptr;
    const int flags = SQLITE_OPEN_READONLY | SQLITE_OPEN_URI;
    if (sqlite3_open_v2(name.c_str(), &handle, flags, nullptr) != SQLITE_OK) {
      sqlite3_close_v2(handle);
      continue;
    }
    sqlite3_busy_timeout(handle, kBusyTimeoutMs);
    std::unique_ptr<Database> db(new Database(handle, false));
    if (!PragmaValue(*db, "PRAGMA schema_version").empty()) return db;
  }
  return nullptr;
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

bool Database::IsReadOnly() const {
  return sqlite3_db_readonly(db_, "main") == 1;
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
