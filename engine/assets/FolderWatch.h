// Tells when the data files below a folder have changed, for live editing: the kernel's change
// notifications where the system has them (inotify on Linux), else a poll of the files' sizes
// and modification times. Editors save in bursts (write a temporary file, rename it over the old
// one, touch it again), so a burst is reported once, after the folder has been quiet for a
// settle time. Polled from the frame loop with the time of the frame: nothing blocks and there
// is no thread.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace engine {

class FolderWatch {
 public:
  using Clock = std::chrono::steady_clock;
  enum class Method { Notify, Poll };

  struct Settings {
    // Only files whose names end so count (a temporary file of an editor does not).
    std::string extension = ".json";
    Clock::duration settle = std::chrono::milliseconds(200);
    // How often the polling method looks at the files.
    Clock::duration pollEvery = std::chrono::milliseconds(250);
    // Unset: notifications where the system has them, else polling.
    std::optional<Method> method;
  };

  // Watches `folder` and everything below it, folders made later included; should the folder be
  // deleted or moved away, it is watched again once a folder of its name is there (a checkout,
  // a copy back from a backup), and that counts as a change. Nothing, with one line in `error`,
  // when the folder cannot be watched at first.
  static std::unique_ptr<FolderWatch> Create(const std::filesystem::path& folder,
                                             const Settings& settings, std::string& error);
  ~FolderWatch();
  FolderWatch(const FolderWatch&) = delete;
  FolderWatch& operator=(const FolderWatch&) = delete;

  // True once for each burst of changes, at the first call `settle` after its last change.
  // `now` never goes back.
  bool Poll(Clock::time_point now);
  Method GetMethod() const { return method_; }

 private:
  struct FileStamp {
    std::uintmax_t size = 0;
    std::filesystem::file_time_type written;
    bool operator==(const FileStamp&) const = default;
  };
  using Snapshot = std::map<std::filesystem::path, FileStamp>;

  FolderWatch(std::filesystem::path folder, const Settings& settings, Method method);
  bool Matches(const std::filesystem::path& name) const;
  // Notifications: watches `dir` and the folders below it; the watch of `dir`, or -1.
  int WatchTree(const std::filesystem::path& dir);
  bool ReadNotifications();
  // Notifications: a fresh watch of the whole tree, once the folder is there. True if it is.
  bool Rewatch();
  // Notifications: whether the folder at the watched name is still the one watched.
  bool RootStillWatched() const;
  bool RememberRoot();
  Snapshot TakeSnapshot() const;

  std::filesystem::path folder_;
  Settings settings_;
  Method method_;
  int notifyFd_ = -1;
  std::map<int, std::filesystem::path> watchedDirs_;
  int rootWatch_ = -1;            // the watch of `folder_` itself; -1 while it is not watched
  std::uint64_t rootDevice_ = 0;  // which folder that is
  std::uint64_t rootInode_ = 0;
  bool rewatch_ = false;  // a folder of the tree moved or went: its watches look elsewhere now
  Snapshot snapshot_;
  std::optional<Clock::time_point> nextPoll_;
  std::optional<Clock::time_point> lastChange_;
};

}  // namespace engine
