// Runs the real popfield binary as a child of the test, for runs that need the child changed
// before the program starts (a file size limit, another user, its own environment): standard
// output and error come back through pipes, which a file size limit does not stop.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "RunProgram.h"

namespace testsupport {

// `inChild` runs in the child between fork and exec: it may set limits, signals, ids and the
// environment, and may end the child with _exit. Collects exit code, standard output and
// standard error.
inline ProgramResult RunPopfieldForked(const std::vector<std::string>& args,
                                       const std::function<void()>& inChild = {}) {
  std::vector<std::string> words = {POPFIELD_BINARY};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  ProgramResult result;
  int out[2], err[2];
  // Close-on-exec, so that a program started meanwhile from another thread does not hold
  // these pipes open.
  if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) return result;
  const pid_t child = ::fork();
  if (child == 0) {
    ::dup2(out[1], 1);
    ::dup2(err[1], 2);
    ::dup2(::open("/dev/null", O_RDONLY | O_CLOEXEC), 0);
    if (inChild) inChild();
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  ::close(out[1]);
  ::close(err[1]);
  pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
  std::string* texts[2] = {&result.out, &result.err};
  for (int open = 2; open > 0 && ::poll(fds, 2, -1) > 0;) {
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP))) continue;
      char buffer[4096];
      const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        texts[i]->append(buffer, static_cast<std::size_t>(n));
      } else {
        ::close(fds[i].fd);
        fds[i].fd = -1;
        --open;
      }
    }
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

// In the child: every file it writes may grow to `bytes` at most, and a write past that fails
// (EFBIG) instead of killing it, as on a nearly full disk. An ignored signal stays ignored
// across exec.
inline void LimitFileSize(rlim_t bytes) {
  ::signal(SIGXFSZ, SIG_IGN);
  rlimit limit{};
  ::getrlimit(RLIMIT_FSIZE, &limit);
  limit.rlim_cur = bytes;
  ::setrlimit(RLIMIT_FSIZE, &limit);
}

}  // namespace testsupport
