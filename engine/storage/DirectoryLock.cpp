/*
 * Takes an exclusive flock on a lock file when constructed and keeps the descriptor open for as
 * long as the lock is needed. The constructor tries once and settles the state, moves hand the
 * descriptor over and leave the source unavailable, and Release closes it on destruction or
 * reassignment. The lock file itself stays on disk afterwards.
 */
#include "engine/storage/DirectoryLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace engine {

DirectoryLock::DirectoryLock(const std::filesystem::path& file) {
  fd_ = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  // A lock file left by an earlier run can still be locked where it cannot be written.
  if (fd_ < 0 && (errno == EACCES || errno == EROFS))
    fd_ = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd_ < 0) {
    why_ = std::strerror(errno);
    return;
  }
  int rc;
  do {
    rc = ::flock(fd_, LOCK_EX | LOCK_NB);
  } while (rc != 0 && errno == EINTR);
  if (rc == 0) {
    state_ = State::Held;
    why_.clear();
    return;
  }
  // errno is read here, ahead of Release, because close may change it.
  state_ = errno == EWOULDBLOCK ? State::HeldElsewhere : State::Unavailable;
  why_ = std::strerror(errno);
  Release();
}

DirectoryLock::DirectoryLock(DirectoryLock&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      state_(std::exchange(other.state_, State::Unavailable)),
      why_(std::move(other.why_)) {}

DirectoryLock& DirectoryLock::operator=(DirectoryLock&& other) noexcept {
  if (this != &other) {
    Release();
    fd_ = std::exchange(other.fd_, -1);
    state_ = std::exchange(other.state_, State::Unavailable);
    why_ = std::move(other.why_);
  }
  return *this;
}

DirectoryLock::~DirectoryLock() {
  Release();
}

void DirectoryLock::Release() {
  if (fd_ >= 0) ::close(fd_);  // closing the only descriptor drops the lock
  fd_ = -1;
}

}  // namespace engine
