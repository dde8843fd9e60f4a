// A full disk for the tests' own process, and a way to read its standard error meanwhile.
#pragma once

#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace testsupport {

// Standard error of this process gathered through a pipe while it lives: a pipe, unlike a
// temporary file, takes writes on a full disk too.
class StderrCapture {
 public:
  StderrCapture() {
    std::fflush(stderr);
    saved_ = ::dup(2);
    if (::pipe(pipe_) == 0) ::dup2(pipe_[1], 2);
  }
  StderrCapture(const StderrCapture&) = delete;
  StderrCapture& operator=(const StderrCapture&) = delete;
  ~StderrCapture() { Take(); }

  // Ends the capture; what was written meanwhile.
  std::string Take() {
    if (saved_ < 0) return text_;
    std::fflush(stderr);
    ::dup2(saved_, 2);
    ::close(saved_);
    saved_ = -1;
    ::close(pipe_[1]);
    char buffer[4096];
    for (ssize_t n; (n = ::read(pipe_[0], buffer, sizeof buffer)) > 0;) text_.append(buffer, n);
    ::close(pipe_[0]);
    return text_;
  }

 private:
  int saved_ = -1;
  int pipe_[2] = {-1, -1};
  std::string text_;
};

// Every write of this process past `room` bytes of a file fails with EFBIG while it lives, as
// on a full disk (the kernel enforces the limit for root as well). SIGXFSZ is ignored so the
// write reports instead.
class FullDisk {
 public:
  explicit FullDisk(rlim_t room = 0) {
    ::getrlimit(RLIMIT_FSIZE, &saved_);
    previous_ = ::signal(SIGXFSZ, SIG_IGN);
    rlimit none = saved_;
    none.rlim_cur = room;
    ::setrlimit(RLIMIT_FSIZE, &none);
  }
  FullDisk(const FullDisk&) = delete;
  FullDisk& operator=(const FullDisk&) = delete;
  ~FullDisk() {
    ::setrlimit(RLIMIT_FSIZE, &saved_);
    ::signal(SIGXFSZ, previous_);
  }

 private:
  rlimit saved_{};
  sighandler_t previous_ = SIG_DFL;
};

}  // namespace testsupport
