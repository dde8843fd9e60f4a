#include "app/Simulator.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <set>
#include <system_error>
#include <thread>

#include "app/AssetLocation.h"
#include "app/sim/Play.h"
#include "app/sim/Progress.h"
#include "app/sim/Report.h"
#include "app/sim/SimOptions.h"
#include "app/sim/Workers.h"
#include "engine/core/Log.h"

namespace app {

namespace {

using namespace app::sim;

// As a shell reports a program stopped by SIGINT.
constexpr int kInterrupted = 130;

int Fail(const std::string& message) {
  engine::Log(engine::LogLevel::Error) << "popfield simulate: " << message << "\n";
  return 2;
}

int ErrorCount(const std::vector<PlayRecord>& records) {
  return static_cast<int>(std::count_if(records.begin(), records.end(), [](const PlayRecord& r) {
    return r.failure == Failure::Error;
  }));
}

// The closing line, like the progress bar, is what the command shows on its terminal, not a
// diagnostic: it is written whatever the log level.
int Finish(const std::filesystem::path& outDir, const std::vector<PlayRecord>& records) {
  int cleared = 0;
  for (const PlayRecord& r : records) cleared += r.cleared ? 1 : 0;
  const int errors = ErrorCount(records);
  std::cerr << "popfield simulate: " << records.size() << " plays, " << cleared << " cleared";
  if (errors) std::cerr << ", " << errors << " could not be played (see plays.csv)";
  std::cerr << "; report in " << outDir.string() << "\n";
  return errors ? 1 : 0;
}

int RunPlaysMode(const SimOptions& options) {
  std::error_code ec;
  std::filesystem::create_directories(options.outDir, ec);
  if (ec) return Fail("cannot create " + options.outDir + ": " + ec.message());
  WorkerPool pool;
  pool.executable = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return Fail("cannot find this program's own file: " + ec.message());
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  pool.jobs = options.jobs.value_or(static_cast<int>(cores));

  // Without the game's data no play can be played: say so once, not in every play.
  std::string error;
  if (!FindAssetDir(error)) return Fail(error);
  const std::vector<PlaySpec> specs = PlanPlays(options.config, options.shard);
  const bool terminal = ::isatty(2) != 0;
  Progress progress(static_cast<int>(specs.size()), stderr, terminal);
  bool interrupted = false;
  const std::optional<std::vector<PlayRecord>> records =
      RunPlays(pool, specs, progress, error, interrupted);
  if (!records) {
    if (terminal) std::cerr << "\n";
    Fail(error);
    return interrupted ? kInterrupted : 2;
  }
  progress.Finish();
  if (!WriteReport(options.outDir, options.config, options.shard, *records, error))
    return Fail(error);
  return Finish(options.outDir, *records);
}

int MergeMode(const SimOptions& options) {
  std::vector<ReadBack> parts;
  std::error_code ec;
  for (const std::string& dir : options.mergeDirs) {
    if (std::filesystem::equivalent(dir, options.outDir, ec))
      return Fail("merge would write over its input " + dir + "; choose another --out");
    std::string error;
    std::optional<ReadBack> part = ReadReport(dir, error);
    if (!part) return Fail(error);
    parts.push_back(std::move(*part));
  }
  const SimConfig& config = parts.front().config;
  const int count = parts.front().shard.count;
  std::set<int> indices;
  std::vector<PlayRecord> records;
  for (size_t i = 0; i < parts.size(); ++i) {
    const ReadBack& part = parts[i];
    const SimConfig& c = part.config;
    const std::string& dir = options.mergeDirs[i];
    if (c.firstStage != config.firstStage || c.lastStage != config.lastStage ||
        c.runs != config.runs || c.seed != config.seed || c.aimError != config.aimError ||
        c.giveUpSeconds != config.giveUpSeconds)
      return Fail(dir +
                  " comes from another simulation (its stages, runs, seed, aim error or "
                  "give-up time differ from " +
                  options.mergeDirs.front() + ")");
    if (part.shard.count != count)
      return Fail(dir + " is a slice of " + std::to_string(part.shard.count) + ", " +
                  options.mergeDirs.front() + " of " + std::to_string(count));
    if (!indices.insert(part.shard.index).second)
      return Fail(dir + " holds shard " + std::to_string(part.shard.index) + "/" +
                  std::to_string(count) + " a second time");
    // Every play must be one the slice was meant to play, exactly once.
    std::set<std::pair<int, int>> expected;
    for (const PlaySpec& s : PlanPlays(c, part.shard)) expected.insert({s.stage, s.run});
    for (const PlayRecord& r : part.records) {
      if (expected.erase({r.stage, r.run}) == 0)
        return Fail(dir + "/plays.csv has stage " + std::to_string(r.stage) + " run " +
                    std::to_string(r.run) + " twice or out of its slice");
      records.push_back(r);
    }
    if (!expected.empty())
      return Fail(dir + "/plays.csv lacks " + std::to_string(expected.size()) + " of its plays");
  }
  for (int k = 1; k <= count; ++k)
    if (!indices.count(k))
      return Fail("shard " + std::to_string(k) + "/" + std::to_string(count) +
                  " is missing from the merge");
  std::string error;
  if (!WriteReport(options.outDir, config, Shard{}, records, error)) return Fail(error);
  return Finish(options.outDir, records);
}

// The worker's side: one play, its record written where the pool will look for it.
int PlayMode(const SimOptions& options) {
  // The same copy of the assets the game itself would use.
  std::string error;
  const std::optional<std::filesystem::path> assets = FindAssetDir(error);
  if (!assets) return Fail(error);
  const PlayRecord record = PlayOne(options.play, *assets, options.dataDir);
  const std::filesystem::path result = options.resultFile;
  const std::filesystem::path temporary = result.string() + ".part";
  {
    std::ofstream out(temporary, std::ios::trunc);
    out << ToJsonLine(record) << "\n";
    out.close();
    if (!out) return Fail("cannot write " + temporary.string());
  }
  std::error_code ec;
  std::filesystem::rename(temporary, result, ec);
  if (ec) return Fail("cannot write " + result.string() + ": " + ec.message());
  if (record.failure == Failure::Error)
    engine::Log(engine::LogLevel::Error) << record.message << "\n";
  return 0;
}

}  // namespace

int RunSimulator(const std::vector<std::string>& args) {
  const SimParse parsed = ParseSimOptions(args);
  if (!parsed.error.empty()) return Fail(parsed.error);
  const SimOptions& options = parsed.options;
  switch (options.mode) {
    case SimMode::Help:
      std::cout << SimHelpText();
      return 0;
    case SimMode::Run:
      return RunPlaysMode(options);
    case SimMode::Merge:
      return MergeMode(options);
    case SimMode::Play:
      return PlayMode(options);
  }
  return 2;
}

}  // namespace app
