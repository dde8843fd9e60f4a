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

#include "engine/storage/Database.h"

namespace engine {

namespace {

constexpr std::string_view kLabel = "save";
constexpr unsigned char kFormatVersion = 1;
constexpr std::size_t kNonceSize = 12;
constexpr std::size_t kTagSize = 16;
constexpr std::size_t kHeaderSize = 2 + kNonceSize;  // version, type, nonce

constexpr std::string_view kSchema =
    "CREATE TABLE IF NOT EXISTS entries (id BLOB PRIMARY KEY, value BLOB NOT NULL) WITHOUT ROWID;"
    "CREATE TABLE IF NOT EXISTS meta (name TEXT PRIMARY KEY, value BLOB NOT NULL);";

using Key = std::array<unsigned char, 32>;

void Report(const std::string& message) {
  std::fprintf(stderr, "[save] %s\n", message.c_str());
}

std::string UnixTimeSuffix(std::string_view what) {
  auto now = std::chrono::duration_cast<std::chrono::seconds>(
                 std::chrono::system_clock::now().time_since_epoch())
                 .count();
  return "." + std::string(what) + "-" + std::to_string(now);
}

std::span<const unsigned char> Bytes(std::string_view text) {
  return {reinterpret_cast<const unsigned char*>(text.data()), text.size()};
}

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
  if (RAND_bytes(bytes, kNonceSize) != 1) return std::nullopt;
  CipherContext ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
  int length = 0;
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
  if (sealed.size() < kNonceSize + kTagSize) return std::nullopt;
  const std::size_t plainSize = sealed.size() - kNonceSize - kTagSize;
  std::string tag(sealed.substr(kNonceSize + plainSize));
  std::string plain(plainSize, '\0');
  auto* out = reinterpret_cast<unsigned char*>(plain.data());
  const unsigned char* in = Bytes(sealed).data();
  CipherContext ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
  int length = 0;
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

std::string AdditionalData(unsigned char version, unsigned char type, std::string_view key) {
  std::string aad;
  aad.reserve(2 + key.size());
  aad.push_back(static_cast<char>(version));
  aad.push_back(static_cast<char>(type));
  aad.append(key);
  return aad;
}

enum class KeyFileState { Ok, Missing, Damaged };

KeyFileState ReadKeyFile(const std::filesystem::path& path, Key& key, std::string& why) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return KeyFileState::Missing;
    why = std::strerror(errno);
    return KeyFileState::Damaged;
  }
  struct stat info {};
  KeyFileState state = KeyFileState::Damaged;
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    why = "not a regular file";
  } else if (info.st_size != static_cast<off_t>(key.size())) {
    why = std::to_string(info.st_size) + " bytes instead of " + std::to_string(key.size());
  } else if (::read(fd, key.data(), key.size()) != static_cast<ssize_t>(key.size())) {
    why = "short read";
  } else {
    state = KeyFileState::Ok;
  }
  ::close(fd);
  return state;
}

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

// Temp file, fsync, rename, fsync of the directory: a crash leaves either no key or the whole key.
bool WriteKeyFile(const std::filesystem::path& path, const Key& key, std::string& why) {
  std::filesystem::path temp = path;
  temp += ".tmp";
  ::unlink(temp.c_str());  // a leftover of a crash in this very step
  int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) {
    why = std::strerror(errno);
    return false;
  }
  bool ok = WriteAll(fd, key.data(), key.size()) && ::fsync(fd) == 0;
  why = ok ? "" : std::strerror(errno);
  ok = (::close(fd) == 0) && ok;
  if (ok && ::rename(temp.c_str(), path.c_str()) != 0) {
    why = std::strerror(errno);
    ok = false;
  }
  if (!ok) {
    ::unlink(temp.c_str());
    return false;
  }
  int dir = ::open(path.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return true;
}

}  // namespace

SecureStore::SecureStore(const std::filesystem::path& dataDir) {
  Key master{};
  bool persistent = true;
  std::error_code ec;
  std::filesystem::create_directories(dataDir, ec);
  if (ec) {
    Report("cannot create data directory " + dataDir.string() + " (" + ec.message() +
           "); progress will not be kept");
    persistent = false;
  }

  const std::filesystem::path keyPath = dataDir / kKeyFile;
  std::string why;
  KeyFileState state = persistent ? ReadKeyFile(keyPath, master, why) : KeyFileState::Missing;
  if (state == KeyFileState::Damaged) {
    std::filesystem::path aside = MoveAside(keyPath, UnixTimeSuffix("damaged"));
    Report("key file " + keyPath.string() + " is unusable (" + why + "); " +
           (aside.empty() ? "it cannot be moved aside" : "moved to " + aside.string()) +
           ", making a new key");
    if (aside.empty()) persistent = false;
  }
  if (state != KeyFileState::Ok) {
    if (RAND_bytes(master.data(), static_cast<int>(master.size())) != 1) {
      Report("no random source for a key; progress will not be kept");
      persistent = false;
    } else if (persistent && !WriteKeyFile(keyPath, master, why)) {
      Report("cannot write key file " + keyPath.string() + " (" + why +
             "); progress will not be kept");
      persistent = false;
    }
  }

  valueKey_ = Hmac(master, "popfield save: value key");
  nameKey_ = Hmac(master, "popfield save: name key");
  const Key keyCheck = Hmac(master, "popfield save: key check");
  OPENSSL_cleanse(master.data(), master.size());

  if (persistent) {
    OpenDatabase(dataDir / kDatabaseFile, keyCheck);
  } else {
    db_ = Database::OpenInMemory();
    if (db_) db_->Exec(kSchema);
  }
}

SecureStore::~SecureStore() {
  OPENSSL_cleanse(valueKey_.data(), valueKey_.size());
  OPENSSL_cleanse(nameKey_.data(), nameKey_.size());
}

void SecureStore::OpenDatabase(const std::filesystem::path& path, const Key& keyCheck) {
  db_ = Database::OpenDurable(path, kSchema, kLabel);
  if (!db_ || db_->IsInMemory() || KeyMatchesDatabase(keyCheck)) return;
  db_.reset();
  std::filesystem::path aside = MoveAside(path, UnixTimeSuffix("wrongkey"));
  if (aside.empty()) {
    Report("database " + path.string() +
           " does not match the key file and cannot be moved aside; progress will not be kept");
    db_ = Database::OpenInMemory();
    if (db_) db_->Exec(kSchema);
    return;
  }
  Report("database " + path.string() + " does not match the key file; moved to " + aside.string() +
         ", starting fresh");
  db_ = Database::OpenDurable(path, kSchema, kLabel);
  if (db_ && !db_->IsInMemory()) KeyMatchesDatabase(keyCheck);
}

// A fresh database adopts the key; one made under another key is refused.
bool SecureStore::KeyMatchesDatabase(const Key& keyCheck) {
  Statement select = db_->Prepare("SELECT value FROM meta WHERE name = 'keycheck'");
  if (select.Step() == Statement::StepResult::Row)
    return select.ColumnBlob(0) == ToString(keyCheck);
  Statement count = db_->Prepare("SELECT count(*) FROM entries");
  if (count.Step() == Statement::StepResult::Row && count.ColumnInt(0) > 0) return false;
  Statement insert = db_->Prepare("INSERT INTO meta (name, value) VALUES ('keycheck', ?1)");
  insert.BindBlob(1, keyCheck);
  return insert.Run();
}

bool SecureStore::IsPersistent() const {
  return db_ && !db_->IsInMemory();
}

std::string SecureStore::RowId(std::string_view key) const {
  return ToString(Hmac(nameKey_, key));
}

std::optional<std::string> SecureStore::Read(std::string_view key, ValueType& type) const {
  if (!db_) return std::nullopt;
  Statement select = db_->Prepare("SELECT value FROM entries WHERE id = ?1");
  select.BindBlob(1, Bytes(RowId(key)));
  if (select.Step() != Statement::StepResult::Row) return std::nullopt;
  const std::string stored = select.ColumnBlob(0);
  std::optional<std::string> plain;
  if (stored.size() >= kHeaderSize + kTagSize) {
    const auto version = static_cast<unsigned char>(stored[0]);
    const auto storedType = static_cast<unsigned char>(stored[1]);
    if (version == kFormatVersion) {
      plain = Unseal(valueKey_, AdditionalData(version, storedType, key), stored.substr(2));
    }
    type = static_cast<ValueType>(storedType);
  }
  if (!plain && reported_.insert(std::string(key)).second) {
    Report("stored value of \"" + std::string(key) + "\" failed its check; reading it as absent");
  }
  return plain;
}

std::optional<std::string> SecureStore::ReadAs(std::string_view key, ValueType wanted) const {
  ValueType type{};
  std::optional<std::string> plain = Read(key, type);
  if (!plain || type != wanted) return std::nullopt;
  const std::size_t expected = wanted == ValueType::Int ? 4 : wanted == ValueType::Bool ? 1 : 0;
  if (expected != 0 && plain->size() != expected) return std::nullopt;
  return plain;
}

bool SecureStore::Write(std::string_view key, ValueType type, std::string_view plaintext) {
  if (!db_) return false;
  const auto typeByte = static_cast<unsigned char>(type);
  std::optional<std::string> sealed =
      Seal(valueKey_, AdditionalData(kFormatVersion, typeByte, key), plaintext);
  bool ok = false;
  if (sealed) {
    std::string stored;
    stored.push_back(static_cast<char>(kFormatVersion));
    stored.push_back(static_cast<char>(typeByte));
    stored += *sealed;
    Statement upsert = db_->Prepare("INSERT OR REPLACE INTO entries (id, value) VALUES (?1, ?2)");
    upsert.BindBlob(1, Bytes(RowId(key)));
    upsert.BindBlob(2, Bytes(stored));
    ok = upsert.Run();
  }
  if (ok) {
    // A later failure of this key is news again.
    if (auto it = reported_.find(key); it != reported_.end()) reported_.erase(it);
  } else if (!writeFailureReported_) {
    writeFailureReported_ = true;
    Report("cannot store \"" + std::string(key) +
           "\": " + (sealed ? db_->LastError() : "cipher failure"));
  }
  return ok;
}

bool SecureStore::HasKey(std::string_view key) const {
  ValueType type{};
  return Read(key, type).has_value();
}

std::int32_t SecureStore::GetInt(std::string_view key, std::int32_t fallback) const {
  std::optional<std::string> plain = ReadAs(key, ValueType::Int);
  if (!plain) return fallback;
  std::uint32_t bits = 0;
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
  const auto bits = static_cast<std::uint32_t>(value);
  const char bytes[4] = {static_cast<char>(bits & 0xff), static_cast<char>((bits >> 8) & 0xff),
                         static_cast<char>((bits >> 16) & 0xff),
                         static_cast<char>((bits >> 24) & 0xff)};
  return Write(key, ValueType::Int, std::string_view(bytes, 4));
}

bool SecureStore::SetString(std::string_view key, std::string_view value) {
  return Write(key, ValueType::String, value);
}

bool SecureStore::SetBool(std::string_view key, bool value) {
  const char byte = value ? 1 : 0;
  return Write(key, ValueType::Bool, std::string_view(&byte, 1));
}

bool SecureStore::DeleteKey(std::string_view key) {
  if (!db_) return false;
  Statement remove = db_->Prepare("DELETE FROM entries WHERE id = ?1");
  remove.BindBlob(1, Bytes(RowId(key)));
  reported_.erase(std::string(key));
  return remove.Run();
}

}  // namespace engine
