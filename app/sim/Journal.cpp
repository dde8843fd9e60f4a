/*
 * Stores finished plays as JSON lines in an append-only file and turns such text back into
 * records. Start clears the folder's old journal before making its own, Append then adds and syncs
 * one line per call, and Remove closes the descriptor and deletes the file. ParseJournal works on
 * text alone, so its caller loads the file and supplies the check.
 */
#include "app/sim/Journal.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace app::sim {

namespace {

// The folder's entry of a file made or removed is kept only once the folder is on the disk too.
void SyncFolder(const std::filesystem::path& dir) {
  if (const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); fd >= 0) {
    ::fsync(fd);
    ::close(fd);
  }
}

}  // namespace

bool RemoveJournal(const std::filesystem::path& dir, std::string& error) {
  const std::filesystem::path file = dir / kJournalFile;
  // A journal that is not there counts as removed, so Start can call this on a fresh folder.
  if (::unlink(file.c_str()) != 0 && errno != ENOENT) {
    error = "cannot remove " + file.string() + ": " + std::strerror(errno);
    return false;
  }
  SyncFolder(dir);
  return true;
}

std::unique_ptr<PlayJournal> PlayJournal::Start(const std::filesystem::path& dir,
                                                std::string& error) {
  // O_EXCL below fails on a name that exists, so the old journal has to be gone first.
  if (!RemoveJournal(dir, error)) return nullptr;
  const std::filesystem::path file = dir / kJournalFile;
  // Made anew, never through a link planted at its name; not inherited by the workers.
  const int fd =
      ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) {
    error = "cannot write " + file.string() + ": " + std::strerror(errno);
    return nullptr;
  }
  SyncFolder(dir);
  return std::unique_ptr<PlayJournal>(new PlayJournal(file, fd));
}

PlayJournal::~PlayJournal() {
  if (fd_ >= 0) ::close(fd_);
}

bool PlayJournal::Append(const PlayRecord& record, std::string& error) {
  const std::string line = ToJsonLine(record) + "\n";
  std::string_view rest = line;
  // write may take just part of the line; the loop drops what was taken and sends the rest. A call
  // interrupted by a signal is repeated.
  while (!rest.empty()) {
    const ssize_t written = ::write(fd_, rest.data(), rest.size());
    if (written < 0 && errno == EINTR) continue;
    if (written < 0)
      return error = "cannot write " + file_.string() + ": " + std::strerror(errno), false;
    rest.remove_prefix(static_cast<size_t>(written));
  }
  if (::fdatasync(fd_) != 0)
    return error = "cannot write " + file_.string() + ": " + std::strerror(errno), false;
  return true;
}

void PlayJournal::Remove() {
  ::close(fd_);
  // Keeps the destructor from closing the same descriptor number a second time.
  fd_ = -1;
  std::string ignored;
  RemoveJournal(file_.parent_path(), ignored);
}

std::optional<std::vector<PlayRecord>> ParseJournal(const std::string& text, std::string& error,
                                                    const RecordCheck& check) {
  std::vector<PlayRecord> records;
  size_t start = 0;
  // Blank lines are counted before they are skipped, so the number in an error is the line's place
  // in the text.
  for (int number = 1;; ++number) {
    const size_t end = text.find('\n', start);
    if (end == std::string::npos) break;  // the rest, if any, was cut off as it was written
    const std::string line = text.substr(start, end - start);
    start = end + 1;
    if (line.empty()) continue;
    std::string why;
    std::optional<PlayRecord> record = FromJsonLine(line, why);
    if (record && check) why = check(*record);
    if (!record || !why.empty()) {
      error = "line " + std::to_string(number) + ": " + why;
      return std::nullopt;
    }
    records.push_back(std::move(*record));
  }
  return records;
}

}  // namespace app::sim
