/*
 * Keeps typed values in an SQLite file, each sealed with AES-256-GCM and filed under an HMAC of
 * its key, so neither names nor values stand there in clear text. Opening for writing goes in a
 * fixed order: folder, lock, key file, database. Each change enters unsaved_ first, and
 * StoreUnsaved then commits everything pending in one transaction; what fails stays there for the
 * next attempt. Reads look in unsaved_, then in the open database, or else in readOnly_, the rows
 * copied from a save that could not be opened for writing. mayRetry_ decides whether a later write
 * may try the opening again.
 */
#include "engine/storage/SecureStore.h"

#include <fcntl.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <system_error>

#include "engine/core/Log.h"
#include "engine/storage/Database.h"

namespace engine {

namespace {

constexpr std::string_view kLabel = "save";
// Stored as the first byte of each value and covered by its tag. Read refuses any other number, so
// raising it makes the values already stored read as absent unless Read learns to handle both.
constexpr unsigned char kFormatVersion = 1;
constexpr std::size_t kNonceSize = 12;
constexpr std::size_t kTagSize = 16;
// That is 14 bytes; with the 16-byte tag, the shortest value Read will try to open is 30 bytes,
// which is an empty string.
constexpr std::size_t kHeaderSize = 2 + kNonceSize;  // version, type, nonce

// The stored format: a file whose tables differ from these is not a save of this store, so
// changing them makes every existing save damage. Add tables; never change these.
constexpr std::string_view kSchema =
    "CREATE TABLE IF NOT EXISTS entries (id BLOB PRIMARY KEY, value BLOB NOT NULL) WITHOUT ROWID;"
    "CREATE TABLE IF NOT EXISTS meta (name TEXT PRIMARY KEY, value BLOB NOT NULL);";

using Key = std::array<unsigned char, 32>;

void Report(const std::string& message) {
  LogF(LogLevel::Warning, "popfield: save: %s\n", message.c_str());
}

// Gives the leading dot too, as MoveAside appends the suffix as it stands: "damaged" at second
// 1700000000 becomes ".damaged-1700000000".
std::string UnixTimeSuffix(std::string_view what) {
  auto now = std::chrono::duration_cast<std::chrono::seconds>(
                 std::chrono::system_clock::now().time_since_epoch())
                 .count();
  return "." + std::string(what) + "-" + std::to_string(now);
}

std::span<const unsigned char> Bytes(std::string_view text) {
  return {reinterpret_cast<const unsigned char*>(text.data()), text.size()};
}

// HMAC-SHA256 yields 32 bytes, exactly the size of Key, so the result fills `out` and the reported
// length is not used.
Key Hmac(const Key& key, std::string_view message) {
  Key out{};
  unsigned int length = 0;
  HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()), Bytes(message).data(),
       message.size(), out.data(), &length);
  return out;
}

std::string ToString(const Key& key) {
  return std::string(reinterpret_cast<const char*>(key.data()), key.size());
}

using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

// nonce | ciphertext | tag, or nothing when OpenSSL fails.
std::optional<std::string> Seal(const Key& key, std::string_view aad, std::string_view plain) {
  std::string out(kNonceSize + plain.size() + kTagSize, '\0');
  auto* bytes = reinterpret_cast<unsigned char*>(out.data());
  // GCM breaks down when a nonce repeats under one key, so each call draws a new one, even when
  // the same value is stored again.
  if (RAND_bytes(bytes, kNonceSize) != 1) return std::nullopt;
  CipherContext ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
  int length = 0;
  // The order is fixed by GCM: key and nonce, then the additional data (a null output means
  // "authenticate, do not encrypt"), then the text, and the tag only after the final call.
  // Ciphertext is as long as the plaintext, so 4 bytes of text give 12 + 4 + 16 = 32 bytes.
  if (!ctx || EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, key.data(), bytes) != 1 ||
      EVP_EncryptUpdate(ctx.get(), nullptr, &length, Bytes(aad).data(),
                        static_cast<int>(aad.size())) != 1 ||
      EVP_EncryptUpdate(ctx.get(), bytes + kNonceSize, &length, Bytes(plain).data(),
                        static_cast<int>(plain.size())) != 1 ||
      EVP_EncryptFinal_ex(ctx.get(), bytes + kNonceSize + length, &length) != 1 ||
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, kTagSize,
                          bytes + kNonceSize + plain.size()) != 1) {
    return std::nullopt;
  }
  return out;
}

// The plaintext when `sealed` is authentic for this key and additional data.
std::optional<std::string> Unseal(const Key& key, std::string_view aad, std::string_view sealed) {
  // Keeps the unsigned subtraction below from wrapping round. Exactly 28 bytes is allowed and
  // stands for an empty plaintext.
  if (sealed.size() < kNonceSize + kTagSize) return std::nullopt;
  const std::size_t plainSize = sealed.size() - kNonceSize - kTagSize;
  // A copy, because the call that sets the tag takes a pointer to non-const data and `sealed` is a
  // read-only view.
  std::string tag(sealed.substr(kNonceSize + plainSize));
  std::string plain(plainSize, '\0');
  auto* out = reinterpret_cast<unsigned char*>(plain.data());
  const unsigned char* in = Bytes(sealed).data();
  CipherContext ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
  int length = 0;
  // The text is decrypted before it is known to be genuine; the final call compares the tag.
  // `plain` must therefore not leave this function unless that call succeeds.
  if (!ctx || EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, key.data(), in) != 1 ||
      EVP_DecryptUpdate(ctx.get(), nullptr, &length, Bytes(aad).data(),
                        static_cast<int>(aad.size())) != 1 ||
      EVP_DecryptUpdate(ctx.get(), out, &length, in + kNonceSize, static_cast<int>(plainSize)) !=
          1 ||
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, kTagSize, tag.data()) != 1 ||
      EVP_DecryptFinal_ex(ctx.get(), out + length, &length) != 1) {
    return std::nullopt;
  }
  return plain;
}

// Ties a sealed value to its version, type and key: a row copied under another id, or one whose
// type byte was altered, fails to unseal. Version and type take one byte each and the key takes
// the rest, so two different combinations cannot give the same bytes.
std::string AdditionalData(unsigned char version, unsigned char type, std::string_view key) {
  std::string aad;
  aad.reserve(2 + key.size());
  aad.push_back(static_cast<char>(version));
  aad.push_back(static_cast<char>(type));
  aad.append(key);
  return aad;
}

// Only a missing key or a file that is not a key (Malformed) calls for a new key; one that
// cannot be read now (permissions, I/O, something other than a file in its place) is kept.
enum class KeyFileState { Ok, Missing, Malformed, Unreadable };

// `key` is usable only after Ok; a short read may leave it partly filled. `why` is set for
// Malformed and Unreadable and left alone for Missing.
KeyFileState ReadKeyFile(const std::filesystem::path& path, Key& key, std::string& why) {
  // Non-blocking: a pipe in the key's place must not hold the start up.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    if (errno == ENOENT) return KeyFileState::Missing;
    why = std::strerror(errno);
    return KeyFileState::Unreadable;
  }
  struct stat info {};
  KeyFileState state = KeyFileState::Unreadable;
  // Asks about the open descriptor rather than the path, so the checks and the read concern the
  // same file even if the name is replaced meanwhile.
  if (::fstat(fd, &info) != 0) {
    why = std::strerror(errno);
  } else if (!S_ISREG(info.st_mode)) {
    why = "not a regular file";
  } else if (info.st_size != static_cast<off_t>(key.size())) {
    why = std::to_string(info.st_size) + " bytes instead of " + std::to_string(key.size());
    // A regular file of the wrong length, say 31 bytes, is the one case that lets UseKeyFile
    // replace what is there.
    state = KeyFileState::Malformed;
  } else if (ssize_t n = ::read(fd, key.data(), key.size()); n < 0) {
    why = std::strerror(errno);
  } else if (n != static_cast<ssize_t>(key.size())) {
    // The size was right a moment ago, so this says nothing certain about the file; the state
    // stays Unreadable and the key is kept.
    why = "short read";
  } else {
    state = KeyFileState::Ok;
  }
  ::close(fd);
  return state;
}

// write() may take fewer bytes than asked, so the loop moves on by what was accepted. A call
// interrupted by a signal is repeated; a result of zero counts as failure, which prevents an
// endless loop.
bool WriteAll(int fd, const unsigned char* data, std::size_t size) {
  while (size > 0) {
    ssize_t n = ::write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

// Temporary key files that a crash left behind. Only the holder of the folder's lock writes
// them, so while it holds the lock every one of them is a leftover.
void RemoveLeftoverKeyFiles(const std::filesystem::path& dir) {
  // Must stay a prefix of the names WriteKeyFile builds, or leftovers will no longer be found.
  const std::string prefix = std::string(SecureStore::kKeyFile) + ".tmp";
  std::error_code ec;
  for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    if (it->path().filename().string().rfind(prefix, 0) == 0) {
      std::error_code ignored;
      std::filesystem::remove(it->path(), ignored);
    }
  }
}

// A temporary file of its own name, fsync, rename, fsync of the directory: a crash leaves
// either no key or the whole key, and no two writers ever share a temporary file.
bool WriteKeyFile(const std::filesystem::path& path, const Key& key, std::string& why) {
  RemoveLeftoverKeyFiles(path.parent_path());
  // In the same folder as the key, because rename() replaces a name atomically only within one
  // file system.
  std::string temp = path.string() + ".tmp-XXXXXX";
  int fd = ::mkostemp(temp.data(), O_CLOEXEC);  // mode 0600
  if (fd < 0) {
    why = std::strerror(errno);
    return false;
  }
  // The contents must reach the disk before the rename does; otherwise a crash could leave the
  // final name on an empty or partial file.
  bool ok = WriteAll(fd, key.data(), key.size()) && ::fsync(fd) == 0;
  why = ok ? "" : std::strerror(errno);
  // close() stands first so that the descriptor is closed even after a failed write. The reason
  // was saved on the line above, before close() could change errno.
  ok = (::close(fd) == 0) && ok;
  if (ok && ::rename(temp.c_str(), path.c_str()) != 0) {
    why = std::strerror(errno);
    ok = false;
  }
  if (!ok) {
    ::unlink(temp.c_str());
    return false;
  }
  // The new name is an entry in the directory, so the directory is flushed as well to make the
  // rename survive a power loss.
  int dir = ::open(path.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return true;
}

}  // namespace

SecureStore::SecureStore(const std::filesystem::path& dataDir) : dir_(dataDir) {
  Obstacle obstacle{};
  std::string why;
  if (OpenForWriting(obstacle, why)) return;
  // Comes before the report, since it may clear mayRetry_, and ReportOnce picks its wording by
  // that flag.
  ReadWhatCanBeRead();
  ReportOnce(obstacle, why);
}

SecureStore::~SecureStore() {
  // Used instead of a plain fill, which the compiler may drop for memory that is about to go away.
  OPENSSL_cleanse(valueKey_.data(), valueKey_.size());
  OPENSSL_cleanse(nameKey_.data(), nameKey_.size());
  OPENSSL_cleanse(keyCheck_.data(), keyCheck_.size());
}

// Runs at construction and again from StoreUnsaved after a failure. The lock and the key, once
// obtained, are kept, so a retry goes on from the step that failed. On false, `obstacle` and `why`
// tell which step that was.
bool SecureStore::OpenForWriting(Obstacle& obstacle, std::string& why) {
  std::error_code ec;
  std::filesystem::create_directories(dir_, ec);
  if (ec) {
    obstacle = Obstacle::NoFolder;
    why = "cannot create the data folder " + dir_.string() + " (" + ec.message() + ")";
    return false;
  }
  // The lock comes before the key file: two processes starting in an empty folder could otherwise
  // each make a key, and one would seal values under a key that the other's file had replaced.
  if (!lock_.IsHeld()) {
    lock_ = DirectoryLock(dir_ / kLockFile);
    if (lock_.GetState() == DirectoryLock::State::HeldElsewhere) {
      // Writing beside the other process could undo its progress: this session never writes.
      mayRetry_ = false;
      obstacle = Obstacle::OtherInstance;
      why = "the save in " + dir_.string() + " is in use by another running game";
      return false;
    }
    if (!lock_.IsHeld()) {
      obstacle = Obstacle::NoLock;
      why = "cannot lock " + (dir_ / kLockFile).string() + " (" + lock_.Why() + ")";
      return false;
    }
  }
  if (!keyFromFile_ && !UseKeyFile(obstacle, why)) return false;
  if (!OpenDatabase(why)) {
    obstacle = Obstacle::SaveUnusable;
    return false;
  }
  // From here on Read asks the database, so the copied rows are no longer needed.
  readOnly_.clear();
  return true;
}

// Needs the lock, as it may move or write the key file. Missing and Malformed go on to make a new
// key. Unreadable stops, because a new key would no longer match the existing save.
bool SecureStore::UseKeyFile(Obstacle& obstacle, std::string& why) {
  const std::filesystem::path keyPath = dir_ / kKeyFile;
  Key master{};
  std::string problem;
  switch (ReadKeyFile(keyPath, master, problem)) {
    case KeyFileState::Ok:
      AdoptKey(master);
      return true;
    case KeyFileState::Unreadable:
      obstacle = Obstacle::KeyUnreadable;
      why = "cannot read the key file " + keyPath.string() + " (" + problem + ")";
      return false;
    case KeyFileState::Malformed: {
      const std::filesystem::path aside = MoveAside(keyPath, UnixTimeSuffix("damaged"));
      if (aside.empty()) {
        obstacle = Obstacle::KeyUnwritable;
        why = "the key file " + keyPath.string() + " is damaged (" + problem +
              ") and cannot be moved aside";
        return false;
      }
      Report("key file " + keyPath.string() + " is damaged (" + problem + "); moved to " +
             aside.string() + ", making a new key");
      break;
    }
    case KeyFileState::Missing:
      break;
  }
  // If a save made under the lost key is still there, CheckKey will find that it differs and
  // OpenDatabase will move it aside.
  if (RAND_bytes(master.data(), static_cast<int>(master.size())) != 1) {
    obstacle = Obstacle::KeyUnwritable;
    why = "no random source for a key";
    return false;
  }
  // The key is adopted only once its file is in place; values sealed under a key that was not
  // written could not be read in the next session.
  if (!WriteKeyFile(keyPath, master, problem)) {
    OPENSSL_cleanse(master.data(), master.size());
    obstacle = Obstacle::KeyUnwritable;
    why = "cannot write the key file " + keyPath.string() + " (" + problem + ")";
    return false;
  }
  AdoptKey(master);
  return true;
}

// Derives three separate keys from one master by using a different label for each, so the check
// value stored openly in the database gives away neither of the others. Changing a label cuts off
// existing saves. The caller's master is wiped here and must not be used afterwards.
void SecureStore::AdoptKey(Key& master) {
  valueKey_ = Hmac(master, "popfield save: value key");
  nameKey_ = Hmac(master, "popfield save: name key");
  keyCheck_ = Hmac(master, "popfield save: key check");
  OPENSSL_cleanse(master.data(), master.size());
  keyFromFile_ = true;
}

namespace {

enum class KeyCheck { Matches, Differs, Unknown };

// A fresh database adopts the key; one made under another key differs. Unknown when the
// database cannot be read or written to tell.
KeyCheck CheckKey(Database& db, const Key& keyCheck) {
  Statement select = db.Prepare("SELECT value FROM meta WHERE name = 'keycheck'");
  switch (select.Step()) {
    case Statement::StepResult::Row:
      return select.ColumnBlob(0) == ToString(keyCheck) ? KeyCheck::Matches : KeyCheck::Differs;
    case Statement::StepResult::Error:
      return KeyCheck::Unknown;
    case Statement::StepResult::Done:
      break;
  }
  // No check value is recorded. With rows present, nothing shows that they belong to this key, so
  // the file counts as different; with none, the key's check value is written and the file belongs
  // to it from then on.
  Statement count = db.Prepare("SELECT count(*) FROM entries");
  if (count.Step() != Statement::StepResult::Row) return KeyCheck::Unknown;
  if (count.ColumnInt(0) > 0) return KeyCheck::Differs;
  Statement insert = db.Prepare("INSERT INTO meta (name, value) VALUES ('keycheck', ?1)");
  insert.BindBlob(1, keyCheck);
  return insert.Run() ? KeyCheck::Matches : KeyCheck::Unknown;
}

}  // namespace

bool SecureStore::OpenDatabase(std::string& why) {
  const std::filesystem::path path = dir_ / kDatabaseFile;
  // The first pass may find a save made under another key and move it aside; the second then opens
  // a fresh one. A mismatch on the second pass ends the loop, so one call moves at most one file
  // for this reason.
  for (int attempt = 0; attempt < 2; ++attempt) {
    std::string unavailable;
    std::unique_ptr<Database> db = Database::OpenDurable(path, kSchema, kLabel, unavailable);
    if (!db) {
      why = "cannot open the save " + path.string() + " for writing (" + unavailable + ")";
      return false;
    }
    switch (CheckKey(*db, keyCheck_)) {
      case KeyCheck::Matches:
        db_ = std::move(db);
        return true;
      case KeyCheck::Unknown:
        why = "cannot open the save " + path.string() + " for writing (" + db->LastError() + ")";
        return false;
      case KeyCheck::Differs:
        break;
    }
    // Closes the connection before the rename, so that SQLite no longer has the file and its
    // companions open while they change names.
    db.reset();
    if (attempt > 0) break;
    const std::filesystem::path aside = MoveAside(path, UnixTimeSuffix("wrongkey"));
    if (aside.empty()) {
      why = "the save " + path.string() + " does not match the key file and cannot be moved aside";
      return false;
    }
    Report("database " + path.string() + " does not match the key file; moved to " +
           aside.string() + ", starting fresh");
  }
  why = "a fresh save " + path.string() + " does not take the key";
  return false;
}

// The other two results leave retrying allowed: None means there is nothing to lose, and after
// Read the session already knows the stored rows and adds its changes to them.
void SecureStore::ReadWhatCanBeRead() {
  // A session that could not read the save it found plays from nothing: were it to store that
  // once the save could be written again, it would write over the player's progress with it.
  if (ReadSavedRows() == SavedRows::Unreadable) mayRetry_ = false;
}

// Copies the rows still sealed and under their hashed ids; Read unseals them one at a time when
// asked. A save with contents but no usable key counts as Unreadable, not as None.
SecureStore::SavedRows SecureStore::ReadSavedRows() {
  const std::filesystem::path path = dir_ / kDatabaseFile;
  std::error_code ec;
  const auto size = std::filesystem::file_size(path, ec);
  // No file, or an empty one (what a first open on a full disk leaves): no progress to lose.
  if (ec == std::errc::no_such_file_or_directory || (!ec && size == 0)) return SavedRows::None;
  if (!keyFromFile_) {
    // A valid key file is never rewritten, so it can be read without the lock.
    Key master{};
    std::string problem;
    if (ReadKeyFile(dir_ / kKeyFile, master, problem) != KeyFileState::Ok) {
      OPENSSL_cleanse(master.data(), master.size());
      return SavedRows::Unreadable;
    }
    // Also sets keyFromFile_, so a later OpenForWriting goes on with this key without reading the
    // file again.
    AdoptKey(master);
  }
  std::unique_ptr<Database> db = Database::OpenForReading(path);
  if (!db) return SavedRows::Unreadable;
  Statement check = db->Prepare("SELECT value FROM meta WHERE name = 'keycheck'");
  // The schema was read: a statement that does not prepare names a table that is not there
  // yet, as in a save whose first open stopped before making its tables.
  if (!check.IsValid()) return SavedRows::None;
  switch (check.Step()) {
    case Statement::StepResult::Row:
      if (check.ColumnBlob(0) != ToString(keyCheck_)) return SavedRows::Unreadable;
      break;
    case Statement::StepResult::Done:
      return SavedRows::None;  // a save that never stored a value
    case Statement::StepResult::Error:
      return SavedRows::Unreadable;
  }
  Statement rows = db->Prepare("SELECT id, value FROM entries");
  // Gathered apart from readOnly_, so a scan that breaks off halfway does not pass for the whole
  // save.
  std::map<std::string, std::string, std::less<>> found;
  Statement::StepResult step;
  while ((step = rows.Step()) == Statement::StepResult::Row)
    found[rows.ColumnBlob(0)] = rows.ColumnBlob(1);
  if (step != Statement::StepResult::Done) return SavedRows::Unreadable;
  readOnly_ = std::move(found);
  return SavedRows::Read;
}

void SecureStore::ReportOnce(Obstacle obstacle, const std::string& message) {
  // One line for each kind of obstacle in the store's life, however many writes fail on it. The
  // set also tells StoreUnsaved that there is a recovery to announce.
  if (!obstaclesReported_.insert(obstacle).second) return;
  // Tested first because mayRetry_ is false in this case too, and the next message would give the
  // wrong reason.
  if (obstacle == Obstacle::OtherInstance) {
    Report(message + "; this one plays without saving: progress will not be kept");
  } else if (!mayRetry_) {
    Report(message +
           "; it cannot be read either, so this session plays without writing over it: "
           "progress will not be kept");
  } else {
    Report(message +
           "; playing from memory: progress will not be kept unless a later write succeeds");
  }
}

// True means that everything pending is committed, not just the latest change. On failure unsaved_
// is left whole, so reads still see the values and the next write tries them all again.
bool SecureStore::StoreUnsaved() {
  if (!db_) {
    if (!mayRetry_) return false;
    Obstacle obstacle{};
    std::string why;
    if (!OpenForWriting(obstacle, why)) {
      ReportOnce(obstacle, why);
      return false;
    }
  }
  std::string error;
  // Takes SQLite's write lock at once, so a busy file fails here rather than partway through. The
  // loop and the COMMIT are then skipped.
  bool ok = db_->Exec("BEGIN IMMEDIATE");
  for (auto it = unsaved_.begin(); ok && it != unsaved_.end(); ++it) {
    const std::string rowId = RowId(it->first);
    // Deleting a row that is not there also runs to completion, so removing an unknown key is a
    // success.
    if (it->second.deleted) {
      Statement remove = db_->Prepare("DELETE FROM entries WHERE id = ?1");
      remove.BindBlob(1, Bytes(rowId));
      ok = remove.Run();
      continue;
    }
    const auto typeByte = static_cast<unsigned char>(it->second.type);
    std::optional<std::string> sealed =
        Seal(valueKey_, AdditionalData(kFormatVersion, typeByte, it->first), it->second.plaintext);
    if (!sealed) {
      error = "cipher failure";
      ok = false;
      break;
    }
    // The row is version, type, nonce, ciphertext, tag: an integer takes 2 + 12 + 4 + 16 = 34
    // bytes. The first two bytes stay readable because Read needs them to rebuild the additional
    // data.
    std::string stored;
    stored.push_back(static_cast<char>(kFormatVersion));
    stored.push_back(static_cast<char>(typeByte));
    stored += *sealed;
    Statement upsert = db_->Prepare("INSERT OR REPLACE INTO entries (id, value) VALUES (?1, ?2)");
    upsert.BindBlob(1, Bytes(rowId));
    upsert.BindBlob(2, Bytes(stored));
    ok = upsert.Run();
  }
  ok = ok && db_->Exec("COMMIT");
  if (!ok) {
    // Read before the ROLLBACK, which would replace the connection's last error with its own
    // result.
    if (error.empty()) error = db_->LastError();
    db_->Exec("ROLLBACK");
    ReportOnce(Obstacle::WriteFailed,
               "cannot write the save " + (dir_ / kDatabaseFile).string() + " (" + error + ")");
    return false;
  }
  // A later failure of these keys' stored values is news again.
  for (const auto& [key, value] : unsaved_) {
    if (auto it = reported_.find(key); it != reported_.end()) reported_.erase(it);
  }
  // Must follow the COMMIT: dropping entries earlier would lose them if the commit failed.
  unsaved_.clear();
  if (!obstaclesReported_.empty() && !recoveryReported_) {
    recoveryReported_ = true;
    Report("the save " + (dir_ / kDatabaseFile).string() +
           " can be written again; this session's progress is stored");
  }
  return true;
}

bool SecureStore::IsPersistent() const {
  return db_ && unsaved_.empty();
}

// The same key gives the same id, so a row can be looked up directly, but the key's name cannot be
// recovered from the table.
std::string SecureStore::RowId(std::string_view key) const {
  return ToString(Hmac(nameKey_, key));
}

// `type` means something only when a value is returned: it is also set from the row when the check
// fails.
std::optional<std::string> SecureStore::Read(std::string_view key, ValueType& type) const {
  if (auto it = unsaved_.find(key); it != unsaved_.end()) {
    // A pending deletion must hide the row still in the file, or the old value would come back
    // until the deletion is stored.
    if (it->second.deleted) return std::nullopt;
    type = it->second.type;
    return it->second.plaintext;
  }
  std::string stored;
  if (db_) {
    Statement select = db_->Prepare("SELECT value FROM entries WHERE id = ?1");
    select.BindBlob(1, Bytes(RowId(key)));
    if (select.Step() != Statement::StepResult::Row) return std::nullopt;
    stored = select.ColumnBlob(0);
  } else if (auto it = readOnly_.find(RowId(key)); it != readOnly_.end()) {
    stored = it->second;
  } else {
    return std::nullopt;
  }
  std::optional<std::string> plain;
  if (stored.size() >= kHeaderSize + kTagSize) {
    const auto version = static_cast<unsigned char>(stored[0]);
    const auto storedType = static_cast<unsigned char>(stored[1]);
    if (version == kFormatVersion) {
      // Skips the version and type bytes. The type is taken from the row itself, but it is part of
      // the authenticated data, so an altered one makes this fail.
      plain = Unseal(valueKey_, AdditionalData(version, storedType, key), stored.substr(2));
    }
    type = static_cast<ValueType>(storedType);
  }
  // One report per key, however often it is read; storing or deleting the key makes it reportable
  // again.
  if (!plain && reported_.insert(std::string(key)).second) {
    Report("stored value of \"" + std::string(key) + "\" failed its check; reading it as absent");
  }
  return plain;
}

std::optional<std::string> SecureStore::ReadAs(std::string_view key, ValueType wanted) const {
  ValueType type{};
  std::optional<std::string> plain = Read(key, type);
  if (!plain || type != wanted) return std::nullopt;
  // Integers must be 4 bytes and booleans 1, which lets the getters index the text without further
  // checks. Zero stands for "any length" and applies to strings.
  const std::size_t expected = wanted == ValueType::Int ? 4 : wanted == ValueType::Bool ? 1 : 0;
  if (expected != 0 && plain->size() != expected) return std::nullopt;
  return plain;
}

// The value enters unsaved_ before the attempt to store it, replacing any pending one for the key.
// False thus means "not on disk yet"; this session still reads the new value.
bool SecureStore::Write(std::string_view key, Unsaved value) {
  unsaved_.insert_or_assign(std::string(key), std::move(value));
  return StoreUnsaved();
}

bool SecureStore::HasKey(std::string_view key) const {
  ValueType type{};
  return Read(key, type).has_value();
}

std::int32_t SecureStore::GetInt(std::string_view key, std::int32_t fallback) const {
  std::optional<std::string> plain = ReadAs(key, ValueType::Int);
  if (!plain) return fallback;
  std::uint32_t bits = 0;
  // Lowest byte first in the file, so the loop starts from the highest. For 2C 01 00 00 `bits`
  // goes 0, 0, 1, then 256 + 44 = 300. The cast to unsigned char keeps bytes above 7F from being
  // sign-extended over the others.
  for (int i = 3; i >= 0; --i) bits = (bits << 8) | static_cast<unsigned char>((*plain)[i]);
  return static_cast<std::int32_t>(bits);
}

std::string SecureStore::GetString(std::string_view key, std::string_view fallback) const {
  std::optional<std::string> plain = ReadAs(key, ValueType::String);
  return plain ? *plain : std::string(fallback);
}

bool SecureStore::GetBool(std::string_view key, bool fallback) const {
  std::optional<std::string> plain = ReadAs(key, ValueType::Bool);
  return plain ? (*plain)[0] != 0 : fallback;
}

bool SecureStore::SetInt(std::string_view key, std::int32_t value) {
  // Shifting the unsigned form gives the same bytes on every machine: -2 becomes FE FF FF FF.
  const auto bits = static_cast<std::uint32_t>(value);
  const char bytes[4] = {static_cast<char>(bits & 0xff), static_cast<char>((bits >> 8) & 0xff),
                         static_cast<char>((bits >> 16) & 0xff),
                         static_cast<char>((bits >> 24) & 0xff)};
  // The length is given because the bytes may include zeros, as in 300, and a C string would stop
  // at the first one.
  return Write(key, {ValueType::Int, std::string(bytes, 4)});
}

bool SecureStore::SetString(std::string_view key, std::string_view value) {
  return Write(key, {ValueType::String, std::string(value)});
}

bool SecureStore::SetBool(std::string_view key, bool value) {
  const char byte = value ? 1 : 0;
  return Write(key, {ValueType::Bool, std::string(1, byte)});
}

bool SecureStore::DeleteKey(std::string_view key) {
  if (auto it = reported_.find(key); it != reported_.end()) reported_.erase(it);
  // Type and text are fillers that are not looked at once `deleted` is set. The deletion waits in
  // unsaved_ like any write, so one that cannot be stored now is tried again later.
  return Write(key, {ValueType::Int, {}, true});
}

}  // namespace engine
