#include "app/sim/Workers.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <system_error>

#include "app/sim/Progress.h"

extern char** environ;

namespace app::sim {

namespace {

// The signal that stopped the run, 0 while none has.
volatile sig_atomic_t gInterrupted = 0;

// Storing the number is all it does, since little else is allowed in a signal handler.
void OnInterrupt(int signal) {
  gInterrupted = signal;
}

// Catches SIGINT and SIGTERM for as long as it lives, without restarting system calls, so that a
// wait for a worker returns when one arrives.
class InterruptGuard {
 public:
  InterruptGuard() {
    // Cleared before the handlers go in, so a signal from an earlier run doesn't stop this one at
    // once.
    gInterrupted = 0;
    struct sigaction action {};
    action.sa_handler = OnInterrupt;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, &oldInt_);
    sigaction(SIGTERM, &action, &oldTerm_);
  }
  ~InterruptGuard() {
    sigaction(SIGINT, &oldInt_, nullptr);
    sigaction(SIGTERM, &oldTerm_, nullptr);
  }
  InterruptGuard(const InterruptGuard&) = delete;
  InterruptGuard& operator=(const InterruptGuard&) = delete;

 private:
  struct sigaction oldInt_ {};
  struct sigaction oldTerm_ {};
};

// Nine significant digits bring a float back unchanged from its text; 9.0 is written as "9".
std::string FormatFloat(double value) {
  char text[48];
  std::snprintf(text, sizeof text, "%.9g", value);
  return text;
}

// Gives the last non-empty line, or an empty string for a log that is missing or blank.
std::string LastLine(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::string line, last;
  while (std::getline(in, line))
    if (!line.empty()) last = line;
  return last;
}

// What RunPlays needs to know of a live worker: its position in specs and its directory.
struct Running {
  size_t index = 0;
  std::filesystem::path dir;
};

// The run's temporary folder, with the workers' folders in it. It goes when the run ends, and
// when the run is killed outright too: a clean-up process (this program's "simulate clean-up")
// waits for the end of a pipe that the run and every worker hold open, which comes when the last
// of them has ended however it ended, and then removes the folder.
class TempRoot {
 public:
  explicit TempRoot(const std::filesystem::path& executable) {
    std::string pattern = (std::filesystem::temp_directory_path() / "popfield-sim-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) return;
    path_ = pattern;
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) return;  // then only an orderly end removes the folder
    std::vector<std::string> args = {executable.string(), "simulate", "clean-up", "--dir",
                                     path_.string()};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, ends[0], 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    if (posix_spawn(&cleaner_, argv[0], &actions, nullptr, argv.data(), environ) != 0)
      cleaner_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(ends[0]);
    // The workers inherit the other end; nothing else is started while the folder lives.
    if (cleaner_ > 0 && ::fcntl(ends[1], F_SETFD, 0) == 0)
      holder_ = ends[1];
    else
      ::close(ends[1]);
  }
  ~TempRoot() {
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
    if (holder_ >= 0) ::close(holder_);
    if (cleaner_ > 0) {
      int status = 0;
      while (::waitpid(cleaner_, &status, 0) < 0 && errno == EINTR) {
      }
    }
  }
  TempRoot(const TempRoot&) = delete;
  TempRoot& operator=(const TempRoot&) = delete;
  const std::filesystem::path& Path() const { return path_; }

 private:
  std::filesystem::path path_;
  pid_t cleaner_ = -1;
  int holder_ = -1;  // the run's end of the clean-up's pipe
};

// Starts one worker; its output and errors go to a log in its own directory.
pid_t Spawn(const WorkerPool& pool, const PlaySpec& spec, const std::filesystem::path& dir,
            std::string& error) {
  std::vector<std::string> args = {pool.executable.string()};
  for (std::string& a : PlayArguments(spec, dir, dir / "result.json")) args.push_back(std::move(a));
  std::vector<char*> argv;
  // The pointers refer into the strings of args, so args must be complete before this loop and
  // outlive the spawn call; a later push_back could move the strings.
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  const std::string log = (dir / "worker.log").string();
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  // Must follow the opening of descriptor 1, since it copies whatever 1 refers to at that moment.
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  // The worker keeps the terminal's default reaction to interrupts.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGINT);
  sigaddset(&defaults, SIGTERM);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
  pid_t pid = 0;
  // The executable is used as a path without a search of PATH, and the worker inherits this
  // process's environment. The error number is the return value, which is why errno isn't read
  // below.
  const int failed = posix_spawn(&pid, argv[0], &actions, &attributes, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  if (failed) {
    error = "cannot start a worker (" + pool.executable.string() + "): " + std::strerror(failed);
    return -1;
  }
  return pid;
}

// A readable result for the right stage and run wins, whatever the exit status was. Otherwise the
// cause is a bad result line, a fatal signal or the exit status, with the last log line appended.
PlayRecord Collect(const PlaySpec& spec, const std::filesystem::path& dir, int status) {
  std::string why;
  std::ifstream in(dir / "result.json");
  std::string line;
  if (in && std::getline(in, line)) {
    std::optional<PlayRecord> record = FromJsonLine(line, why);
    if (record && record->stage == spec.stage && record->run == spec.run) return *record;
    if (record) why = "the worker played another stage or run";
  } else if (WIFSIGNALED(status)) {
    why = std::string("the worker died of ") + strsignal(WTERMSIG(status));
  } else {
    why = "the worker ended with status " + std::to_string(WEXITSTATUS(status)) + " and no result";
  }
  if (const std::string last = LastLine(dir / "worker.log"); !last.empty()) why += ": " + last;
  PlayRecord record;
  record.stage = spec.stage;
  record.run = spec.run;
  // The seeds are kept in the error record, so that the same play can be started again by hand.
  record.gameSeed = spec.gameSeed;
  record.botSeed = spec.botSeed;
  record.failure = Failure::Error;
  record.message = why;
  return record;
}

}  // namespace

std::vector<std::string> PlayArguments(const PlaySpec& spec, const std::filesystem::path& dataDir,
                                       const std::filesystem::path& resultFile) {
  // The worker ends with the run (it is killed when this process ends, however it ends).
  return {"simulate",    "play",
          "--parent",    std::to_string(::getpid()),
          "--stage",     std::to_string(spec.stage),
          "--run",       std::to_string(spec.run),
          "--game-seed", std::to_string(spec.gameSeed),
          "--bot-seed",  std::to_string(spec.botSeed),
          "--aim-error", FormatFloat(spec.aimError),
          "--give-up",   FormatFloat(spec.giveUpSeconds),
          "--data-dir",  dataDir.string(),
          "--result",    resultFile.string()};
}

std::optional<std::vector<PlayRecord>> RunPlays(const WorkerPool& pool,
                                                const std::vector<PlaySpec>& specs,
                                                Progress& progress, const OnPlayFinished& finished,
                                                std::string& error, int& stopSignal) {
  stopSignal = 0;
  TempRoot root(pool.executable);
  if (root.Path().empty()) return error = "cannot make a temporary directory", std::nullopt;
  InterruptGuard guard;
  std::vector<PlayRecord> records;
  records.reserve(specs.size());
  std::map<pid_t, Running> running;
  size_t next = 0;
  auto stopAll = [&] {
    for (const auto& [pid, play] : running) ::kill(pid, SIGTERM);
    for (const auto& [pid, play] : running) {
      int status = 0;
      while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
    }
    running.clear();
  };

  while (next < specs.size() || !running.empty()) {
    while (!gInterrupted && next < specs.size() && static_cast<int>(running.size()) < pool.jobs) {
      const std::filesystem::path dir = root.Path() / ("play-" + std::to_string(next));
      std::error_code ec;
      std::filesystem::create_directory(dir, ec);
      if (ec) {
        stopAll();
        error = "cannot make " + dir.string() + ": " + ec.message();
        return std::nullopt;
      }
      const pid_t pid = Spawn(pool, specs[next], dir, error);
      if (pid < 0) {
        stopAll();
        return std::nullopt;
      }
      running[pid] = {next, dir};
      ++next;
    }
    if (gInterrupted) {
      // The finished plays are kept; the ones cut short are played again by a resumed run.
      stopAll();
      stopSignal = gInterrupted;
      return records;
    }
    int status = 0;
    const pid_t pid = ::waitpid(-1, &status, 0);
    if (pid < 0) {
      if (errno == EINTR) continue;
      error = std::string("waiting for the workers failed: ") + std::strerror(errno);
      stopAll();
      return std::nullopt;
    }
    const auto it = running.find(pid);
    if (it == running.end()) continue;  // not one of ours
    const Running play = it->second;
    running.erase(it);
    // A worker the same interrupt stopped (a terminal's Ctrl-C reaches the whole group, a
    // scheduler signals every process of the job) has not failed: it is missing, and played
    // again on resume. A scheduler may reach the worker a moment before this process.
    if (WIFSIGNALED(status) && (WTERMSIG(status) == SIGTERM || WTERMSIG(status) == SIGINT))
      for (int i = 0; i < 50 && !gInterrupted; ++i) ::usleep(10000);
    if (gInterrupted && WIFSIGNALED(status)) continue;
    PlayRecord record = Collect(specs[play.index], play.dir, status);
    record.seconds = RoundSeconds(record.seconds);
    if (record.failure == Failure::Error)
      progress.Note("stage " + std::to_string(record.stage) + " run " + std::to_string(record.run) +
                    ": " + record.message);
    if (finished && !finished(record, error)) {
      stopAll();
      return std::nullopt;
    }
    records.push_back(std::move(record));
    std::error_code ec;
    std::filesystem::remove_all(play.dir, ec);
    progress.Update(static_cast<int>(records.size()));
  }
  return records;
}

}  // namespace app::sim
