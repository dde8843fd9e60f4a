// The real popfield program, started as a player starts it (a child process, from the real
// assets, a fresh data directory):
//  - BM_LaunchToFirstPicture/window:W: from the start of the process to its exit after one frame
//    drawn and presented (`--frames 1`), in a window (W = 1) or headless (W = 0). The window is
//    the offscreen video driver's unless SDL_VIDEODRIVER says otherwise.
//  - BM_PeakMemory/window:W: the most memory the process held (its peak resident set) over 10 s
//    of game paced to the wall clock, in a window or headless; counter peak_mib.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "StandardScene.h"

namespace {

struct ChildRun {
  bool ok = false;
  double seconds = 0;
  double peakMiB = 0;
  std::string error;
};

// Runs the program with `args`, its output thrown away, and waits for it.
ChildRun RunProgram(const std::vector<std::string>& args) {
  ChildRun run;
  std::vector<char*> argv;
  std::string program = POPFIELD_PROGRAM;
  argv.push_back(program.data());
  std::vector<std::string> copies = args;
  for (std::string& a : copies) argv.push_back(a.data());
  argv.push_back(nullptr);
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = ::fork();
  if (pid < 0) {
    run.error = "cannot start " + program;
    return run;
  }
  if (pid == 0) {
    const int null = ::open("/dev/null", O_RDWR);
    if (null >= 0) {
      ::dup2(null, 0);
      ::dup2(null, 1);
      ::dup2(null, 2);
    }
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  int status = 0;
  struct rusage usage {};
  if (::wait4(pid, &status, 0, &usage) != pid) {
    run.error = "lost the child " + program;
    return run;
  }
  run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  run.peakMiB = static_cast<double>(usage.ru_maxrss) / 1024.0;  // reported in KiB
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    run.error = program + " failed (status " + std::to_string(status) + ")";
    return run;
  }
  run.ok = true;
  return run;
}

std::vector<std::string> Arguments(bool window, const bench::TempDataDir& data,
                                   std::vector<std::string> more) {
  std::vector<std::string> args = {"--data-dir", data.Path().string()};
  if (!window) args.push_back("--headless");
  args.insert(args.end(), more.begin(), more.end());
  return args;
}

void BM_LaunchToFirstPicture(benchmark::State& state) {
  const bool window = state.range(0) != 0;
  bench::QuietEnvironment();
  for (auto _ : state) {
    bench::TempDataDir data;
    const ChildRun run = RunProgram(Arguments(window, data, {"--frames", "1"}));
    if (!run.ok) {
      state.SkipWithError(run.error.c_str());
      break;
    }
    state.SetIterationTime(run.seconds);
  }
  state.SetLabel(window ? "window" : "headless");
}
BENCHMARK(BM_LaunchToFirstPicture)
    ->ArgName("window")
    ->Arg(1)
    ->Arg(0)
    ->UseManualTime()
    ->Iterations(10)
    ->Unit(benchmark::kMillisecond);

void BM_PeakMemory(benchmark::State& state) {
  const bool window = state.range(0) != 0;
  bench::QuietEnvironment();
  double peak = 0;
  for (auto _ : state) {
    bench::TempDataDir data;
    std::vector<std::string> more = {"--seconds", "10"};
    if (!window) more.push_back("--realtime");
    const ChildRun run = RunProgram(Arguments(window, data, more));
    if (!run.ok) {
      state.SkipWithError(run.error.c_str());
      break;
    }
    state.SetIterationTime(run.seconds);
    peak = std::max(peak, run.peakMiB);
  }
  state.counters["peak_mib"] = peak;
  state.SetLabel(window ? "window" : "headless");
}
BENCHMARK(BM_PeakMemory)
    ->ArgName("window")
    ->Arg(1)
    ->Arg(0)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace
