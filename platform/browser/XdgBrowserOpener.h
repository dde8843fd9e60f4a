// The desktop browser opener: starts the desktop's opener program ("xdg-open <address>") as a
// child process with an argument vector, never through a shell, and does not wait for it. The
// child's output goes to /dev/null. Finished children are collected without blocking at each
// Open and on destruction; one still running then is left to the system.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "platform/browser/BrowserOpener.h"

namespace platform {

class XdgBrowserOpener final : public BrowserOpener {
 public:
  // `program` is looked up on PATH when it holds no "/".
  explicit XdgBrowserOpener(std::string program = "xdg-open");
  ~XdgBrowserOpener() override;
  XdgBrowserOpener(const XdgBrowserOpener&) = delete;
  XdgBrowserOpener& operator=(const XdgBrowserOpener&) = delete;

  bool Open(std::string_view url) override;
  // Collects the children that have finished; never blocks. Returns how many still run.
  size_t CollectFinished();
  // Why the last Open returned false; empty after a successful one.
  const std::string& LastError() const { return lastError_; }

 private:
  std::string program_;
  std::vector<pid_t> children_;
  std::string lastError_;
};

}  // namespace platform
