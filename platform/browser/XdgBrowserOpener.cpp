/*
 * Starts one child process for each allowed address and keeps its process id until waitpid reports
 * it finished. Open first collects earlier children, so finished ones do not pile up as zombies
 * while addresses keep being opened.
 */
#include "platform/browser/XdgBrowserOpener.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

extern char** environ;

namespace platform {

std::unique_ptr<BrowserOpener> MakeDeviceBrowserOpener() {
  return std::make_unique<XdgBrowserOpener>();
}

XdgBrowserOpener::XdgBrowserOpener(std::string program) : program_(std::move(program)) {}

XdgBrowserOpener::~XdgBrowserOpener() {
  CollectFinished();
}

bool XdgBrowserOpener::Open(std::string_view url) {
  CollectFinished();
  const UrlVerdict verdict = CheckBrowserUrl(url);
  if (!verdict.allowed) {
    lastError_ = verdict.reason;
    return false;
  }
  // A string_view need not end in a null and argv takes writable pointers, so the child's argument
  // comes from this own copy.
  std::string address(url);
  // The address is one argument of its own: no shell ever sees it.
  char* argv[] = {program_.data(), address.data(), nullptr};

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The redirection applies in the child only; the game keeps its own three streams.
  for (int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO})
    posix_spawn_file_actions_addopen(&actions, fd, "/dev/null",
                                     fd == STDIN_FILENO ? O_RDONLY : O_WRONLY, 0);
  pid_t pid = 0;
  // The error number is the return value, not errno. Zero means a child was created, not that a
  // page appeared: its exit status is never looked at.
  const int result = posix_spawnp(&pid, program_.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  if (result != 0) {
    lastError_ = "cannot start " + program_ + ": " + std::strerror(result);
    return false;
  }
  children_.push_back(pid);
  lastError_.clear();
  return true;
}

size_t XdgBrowserOpener::CollectFinished() {
  for (auto it = children_.begin(); it != children_.end();) {
    int status = 0;
    // With WNOHANG a child still running gives 0 and stays listed, as does a call interrupted by a
    // signal, to be tried again at the next collection.
    const pid_t done = ::waitpid(*it, &status, WNOHANG);
    // Finished, or no longer ours to wait for (ECHILD): either way forget it.
    if (done == *it || (done < 0 && errno != EINTR)) {
      it = children_.erase(it);
    } else {
      ++it;
    }
  }
  return children_.size();
}

}  // namespace platform
