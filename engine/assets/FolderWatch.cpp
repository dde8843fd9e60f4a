#include "engine/assets/FolderWatch.h"

#include <system_error>

#if defined(__linux__) && !defined(__EMSCRIPTEN__)
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#define POPFIELD_HAS_INOTIFY 1
#endif

namespace engine {

namespace fs = std::filesystem;

std::unique_ptr<FolderWatch> FolderWatch::Create(const fs::path& folder, const Settings& settings,
                                                 std::string& error) {
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) {
    error = folder.generic_string() + ": not a folder to watch";
    return nullptr;
  }
#ifdef POPFIELD_HAS_INOTIFY
  const Method preferred = settings.method.value_or(Method::Notify);
#else
  const Method preferred = Method::Poll;
#endif
  std::unique_ptr<FolderWatch> watch(new FolderWatch(folder, settings, preferred));
#ifdef POPFIELD_HAS_INOTIFY
  if (preferred == Method::Notify) {
    watch->notifyFd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    // Out of notification instances (a per-user limit): polling still works.
    if (watch->notifyFd_ < 0) watch->method_ = Method::Poll;
  }
  if (watch->method_ == Method::Notify) {
    watch->rootWatch_ = watch->WatchTree(folder);
    if (watch->rootWatch_ < 0 || !watch->RememberRoot()) {
      error = folder.generic_string() + ": cannot watch: " + std::strerror(errno);
      return nullptr;
    }
  }
#endif
  if (watch->method_ == Method::Poll) watch->snapshot_ = watch->TakeSnapshot();
  return watch;
}

FolderWatch::FolderWatch(fs::path folder, const Settings& settings, Method method)
    : folder_(std::move(folder)), settings_(settings), method_(method) {}

FolderWatch::~FolderWatch() {
#ifdef POPFIELD_HAS_INOTIFY
  if (notifyFd_ >= 0) close(notifyFd_);
#endif
}

bool FolderWatch::Matches(const fs::path& name) const {
  const std::string text = name.filename().string();
  const std::string& ending = settings_.extension;
  // The size test keeps the subtraction from wrapping. For "a.json" and ".json" the comparison
  // starts at 6 - 5 = 1 and matches; "a.json.tmp" does not.
  return text.size() >= ending.size() &&
         text.compare(text.size() - ending.size(), ending.size(), ending) == 0;
}

int FolderWatch::WatchTree(const fs::path& dir) {
#ifdef POPFIELD_HAS_INOTIFY
  // A rename over a file is a move into its folder; the other events cover writes in place,
  // new files and files taken away.
  // A watched folder moved away keeps its watch (the kernel follows the folder, not its name):
  // that is told too, so the tree can be watched again where it was.
  constexpr uint32_t kEvents = IN_CLOSE_WRITE | IN_MODIFY | IN_MOVED_TO | IN_MOVED_FROM |
                               IN_CREATE | IN_DELETE | IN_MOVE_SELF;
  const int wd = inotify_add_watch(notifyFd_, dir.c_str(), kEvents | IN_ONLYDIR);
  if (wd < 0) return -1;
  watchedDirs_[wd] = dir;
  std::error_code ec;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
    if (it->is_directory(ec) && !it->is_symlink(ec)) WatchTree(it->path());
  return wd;
#else
  (void)dir;
  return -1;
#endif
}

bool FolderWatch::ReadNotifications() {
  bool changed = false;
#ifdef POPFIELD_HAS_INOTIFY
  alignas(inotify_event) char buffer[8192];
  for (;;) {
    const ssize_t length = read(notifyFd_, buffer, sizeof buffer);
    if (length <= 0) break;  // EAGAIN: nothing more for now
    for (ssize_t at = 0; at < length;) {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      // Events were lost: something changed, what is unknown.
      if (event->mask & IN_Q_OVERFLOW) {
        changed = true;
        continue;
      }
      if (event->mask & IN_IGNORED) {
        watchedDirs_.erase(event->wd);
        // The watched folder itself is gone (deleted, or on a file system taken away).
        if (event->wd == rootWatch_) {
          rewatch_ = true;
          changed = true;
        }
        continue;
      }
      // A folder of the tree moved away: the watches below it now look at files elsewhere.
      if (event->mask & IN_MOVE_SELF) {
        rewatch_ = true;
        changed = true;
        continue;
      }
      const auto dir = watchedDirs_.find(event->wd);
      if (dir == watchedDirs_.end() || event->len == 0) continue;
      const fs::path path = dir->second / event->name;
      if (event->mask & IN_ISDIR) {
        // A folder made or moved in may already hold data files.
        if (event->mask & (IN_CREATE | IN_MOVED_TO)) WatchTree(path);
        changed = true;
      } else if (Matches(path)) {
        changed = true;
      }
    }
  }
#endif
  return changed;
}

bool FolderWatch::RootStillWatched() const {
#ifdef POPFIELD_HAS_INOTIFY
  struct stat now {};
  return rootWatch_ >= 0 && stat(folder_.c_str(), &now) == 0 && S_ISDIR(now.st_mode) &&
         now.st_dev == rootDevice_ && now.st_ino == rootInode_;
#else
  return true;
#endif
}

bool FolderWatch::Rewatch() {
#ifdef POPFIELD_HAS_INOTIFY
  // A new instance rather than the old one's watches taken off one by one: no late event of a
  // folder no longer watched can be read as one of the new tree.
  const int fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (fd < 0) return false;
  close(notifyFd_);
  notifyFd_ = fd;
  watchedDirs_.clear();
  rootWatch_ = -1;
  std::error_code ec;
  if (fs::is_directory(folder_, ec)) rootWatch_ = WatchTree(folder_);
  if (!RememberRoot()) rootWatch_ = -1;
  rewatch_ = rootWatch_ < 0;
  return !rewatch_;
#else
  return false;
#endif
}

bool FolderWatch::RememberRoot() {
#ifdef POPFIELD_HAS_INOTIFY
  struct stat now {};
  if (stat(folder_.c_str(), &now) != 0) return false;
  rootDevice_ = now.st_dev;
  rootInode_ = now.st_ino;
  return true;
#else
  return false;
#endif
}

FolderWatch::Snapshot FolderWatch::TakeSnapshot() const {
  Snapshot snapshot;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(folder_, ec), end; !ec && it != end; it.increment(ec)) {
    if (!Matches(it->path()) || !it->is_regular_file(ec)) continue;
    FileStamp stamp;
    stamp.size = it->file_size(ec);
    stamp.written = it->last_write_time(ec);
    snapshot.emplace(it->path(), stamp);
  }
  return snapshot;
}

bool FolderWatch::Poll(Clock::time_point now) {
  bool changed = false;
  if (method_ == Method::Notify) {
    changed = ReadNotifications();
    // The folder deleted or moved away, and perhaps made again: its own events come late or
    // never (not while a file in it is still open), so it is looked at, at the polling pace.
    // What it holds once watched again may differ from what was read before: a change.
    if (!nextPoll_ || now >= *nextPoll_) {
      nextPoll_ = now + settings_.pollEvery;
      if (rewatch_ || !RootStillWatched()) changed = Rewatch() || changed;
    }
  } else if (!nextPoll_ || now >= *nextPoll_) {
    nextPoll_ = now + settings_.pollEvery;
    Snapshot snapshot = TakeSnapshot();
    changed = snapshot != snapshot_;
    snapshot_ = std::move(snapshot);
  }
  if (changed) lastChange_ = now;
  if (!lastChange_ || now - *lastChange_ < settings_.settle) return false;
  lastChange_.reset();
  return true;
}

}  // namespace engine
