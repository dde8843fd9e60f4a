// An exclusive advisory lock on a lock file inside a folder, held for the object's life: the way
// one process tells another of the same program that the folder's files are in use.
#pragma once

#include <filesystem>
#include <string>

namespace engine {

// flock(2) on "<folder>/<name>", taken without waiting. The kernel drops the lock when the
// process ends, however it ends, so a crash never leaves the folder locked. Two objects on the
// same file exclude each other even within one process. Main thread only.
class DirectoryLock {
 public:
  enum class State {
    Held,           // this object holds the lock
    HeldElsewhere,  // another holder has it now
    Unavailable,    // the lock file cannot be made or opened (read-only folder, no space...)
  };

  DirectoryLock() = default;
  // Creates the lock file when missing and tries once to take the lock.
  explicit DirectoryLock(const std::filesystem::path& file);
  DirectoryLock(DirectoryLock&& other) noexcept;
  DirectoryLock& operator=(DirectoryLock&& other) noexcept;
  DirectoryLock(const DirectoryLock&) = delete;
  DirectoryLock& operator=(const DirectoryLock&) = delete;
  ~DirectoryLock();

  State GetState() const { return state_; }
  bool IsHeld() const { return state_ == State::Held; }
  // What stood in the way when the lock is not held.
  const std::string& Why() const { return why_; }

 private:
  void Release();

  int fd_ = -1;
  State state_ = State::Unavailable;
  std::string why_ = "not taken";
};

}  // namespace engine
