// A device that fails reads of one file with EIO, for this process's SQLite connections: the
// unix VFS's pread is swapped for one that fails the first `count` reads of that file at or past
// `fromOffset` while the object lives. SQLite reports such a read as a disk I/O error inside
// the library and, at its interface, partly as corruption; the stores must take it for neither.
// One at a time, on the thread that uses the connections.
#pragma once

#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <cerrno>
#include <filesystem>
#include <limits>

namespace testsupport {

class FailingReads {
 public:
  static constexpr int kEvery = std::numeric_limits<int>::max();

  FailingReads(const std::filesystem::path& file, off_t fromOffset, int count) {
    struct stat info {};
    if (::stat(file.c_str(), &info) != 0) return;
    State& s = Current();
    s = {info.st_dev, info.st_ino, fromOffset, count, 0, nullptr};
    unix_ = sqlite3_vfs_find("unix");
    if (!unix_) return;
    s.real = reinterpret_cast<PreadFn>(unix_->xGetSystemCall(unix_, "pread64"));
    if (s.real)
      active_ = unix_->xSetSystemCall(unix_, "pread64",
                                      reinterpret_cast<sqlite3_syscall_ptr>(&Pread)) == SQLITE_OK;
  }
  FailingReads(const FailingReads&) = delete;
  FailingReads& operator=(const FailingReads&) = delete;
  ~FailingReads() {
    // A null pointer puts back the system's own call.
    if (active_) unix_->xSetSystemCall(unix_, "pread64", nullptr);
  }

  // Whether reads go through the fault (false where SQLite was built without pread64).
  bool IsActive() const { return active_; }
  // How many reads were failed so far.
  int Failed() const { return Current().failed; }

 private:
  using PreadFn = ssize_t (*)(int, void*, size_t, off_t);
  struct State {
    dev_t dev;
    ino_t ino;
    off_t from;
    int left;
    int failed;
    PreadFn real;
  };
  static State& Current() {
    static State state{};
    return state;
  }
  static ssize_t Pread(int fd, void* buffer, size_t size, off_t offset) {
    State& s = Current();
    struct stat info {};
    if (offset >= s.from && s.left > 0 && ::fstat(fd, &info) == 0 && info.st_dev == s.dev &&
        info.st_ino == s.ino) {
      if (s.left != kEvery) --s.left;
      ++s.failed;
      errno = EIO;
      return -1;
    }
    return s.real(fd, buffer, size, offset);
  }

  sqlite3_vfs* unix_ = nullptr;
  bool active_ = false;
};

}  // namespace testsupport
