#include "app/Simulator.h"

#include <signal.h>
#include <string.h>
#include <unistd.h>
#ifdef __linux__
#include <sys/prctl.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <set>
#include <system_error>
#include <thread>

#include "app/AssetLocation.h"
#include "app/sim/Chart.h"
#include "app/sim/Compare.h"
#include "app/sim/Journal.h"
#include "app/sim/Play.h"
#include "app/sim/Progress.h"
#include "app/sim/Provenance.h"
#include "app/sim/Report.h"
#include "app/sim/SafeFile.h"
#include "app/sim/SimOptions.h"
#include "app/sim/UsableCpus.h"
#include "app/sim/Workers.h"
#include "engine/core/Log.h"

namespace app {

namespace {

using namespace app::sim;

// As a shell reports a program stopped by a signal: 130 for SIGINT, 143 for SIGTERM.
constexpr int kSignalExitBase = 128;

// The signal's name as the shell spells it; the C library's name lookup is not everywhere.
const char* SignalName(int signal) {
  switch (signal) {
    case SIGINT:
      return "SIGINT";
    case SIGTERM:
      return "SIGTERM";
    default:
      return "a signal";
  }
}

// Returns the exit code, so a caller reports and leaves in one statement.
int Fail(const std::string& message) {
  engine::Log(engine::LogLevel::Error) << "popfield simulate: " << message << "\n";
  return 2;
}

// Counts only Failure::Error. A play that merely was not cleared is an ordinary result and leaves
// the exit code at 0.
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

// Plays what `done` lacks of the plan of (config, shard) and writes the report of all of them
// into `outDir`. The folder holds a report from the start (the run's options, provenance and
// the plays done so far) and a journal that every play is added to as it ends, so that a run
// killed outright can be resumed with nothing lost. A stop by SIGINT or SIGTERM still writes
// the report, marked incomplete, with every play that finished.
int PlayAndReport(const SimOptions& options, const std::filesystem::path& outDir,
                  const SimConfig& config, const Shard& shard, const Provenance& provenance,
                  std::vector<PlayRecord> done) {
  std::error_code ec;
  std::filesystem::create_directories(outDir, ec);
  if (ec) return Fail("cannot create " + outDir.string() + ": " + ec.message());
  WorkerPool pool;
  pool.executable = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return Fail("cannot find this program's own file: " + ec.message());
  pool.jobs = options.jobs.value_or(UsableCpus());

  // What a resume needs is on the disk before the first play; the report written here holds
  // every play the old journal had, so a new journal can take its place.
  std::string error;
  if (!WriteReport(outDir, config, shard, provenance, done, error)) return Fail(error);
  const std::unique_ptr<PlayJournal> journal = PlayJournal::Start(outDir, error);
  if (!journal) return Fail(error);

  std::set<std::pair<int, int>> finished;
  for (const PlayRecord& r : done) finished.insert({r.stage, r.run});
  std::vector<PlaySpec> specs;
  for (PlaySpec& spec : PlanPlays(config, shard))
    if (!finished.count({spec.stage, spec.run})) specs.push_back(std::move(spec));
  std::cerr << "popfield simulate: " << specs.size() << " plays on " << pool.jobs << " worker"
            << (pool.jobs == 1 ? "" : "s");
  if (!done.empty()) std::cerr << " (" << done.size() << " kept from before)";
  std::cerr << "\n";

  const bool terminal = ::isatty(2) != 0;
  Progress progress(static_cast<int>(specs.size()), stderr, terminal);
  int stopSignal = 0;
  std::optional<std::vector<PlayRecord>> records = RunPlays(
      pool, specs, progress,
      [&journal](const PlayRecord& record, std::string& why) {
        return journal->Append(record, why);
      },
      error, stopSignal);
  if (!records) {
    if (terminal) std::cerr << "\n";
    return Fail(error);
  }
  if (stopSignal) {
    if (terminal) std::cerr << "\n";
  } else {
    progress.Finish();
  }
  const size_t played = records->size();
  for (PlayRecord& r : done) records->push_back(std::move(r));
  if (!WriteReport(outDir, config, shard, provenance, *records, error)) return Fail(error);
  journal->Remove();
  if (stopSignal) {
    std::cerr << "popfield simulate: stopped by " << SignalName(stopSignal) << " after " << played
              << " of " << specs.size() << " plays; the report in " << outDir.string()
              << " is marked incomplete; finish it with: popfield simulate --resume "
              << outDir.string() << "\n";
    return kSignalExitBase + stopSignal;
  }
  return Finish(outDir, *records);
}

// Nothing, with the reason in `error`, when the assets are not found or their provenance cannot be
// worked out.
std::optional<Provenance> CurrentProvenance(std::string& error) {
  // Without the game's data no play can be played: say so once, not in every play.
  const std::optional<std::filesystem::path> assets = FindAssetDir(error);
  if (!assets) return std::nullopt;
  return ProvenanceOf(*assets, error);
}

int RunPlaysMode(const SimOptions& options) {
  std::string error;
  const std::optional<Provenance> provenance = CurrentProvenance(error);
  if (!provenance) return Fail(error);
  // A journal left in the folder by another run is not of this one.
  std::error_code ec;
  if (std::filesystem::is_directory(options.outDir, ec) && !RemoveJournal(options.outDir, error))
    return Fail(error);
  return PlayAndReport(options, options.outDir, options.config, options.shard, *provenance, {});
}

// The plays of a report must be plays of its plan, each once.
std::string CheckPlays(const ReadBack& report, const std::string& dir) {
  // Each record takes its (stage, run) out of the set, so erase gives 0 both for a play outside
  // the plan and for a second copy of one inside it. Plays left in the set are not reported: a
  // stopped run lacks some by nature, and a merge counts them itself.
  std::set<std::pair<int, int>> expected;
  for (const PlaySpec& s : PlanPlays(report.config, report.shard))
    expected.insert({s.stage, s.run});
  for (const PlayRecord& r : report.records)
    if (expected.erase({r.stage, r.run}) == 0)
      return dir + "/plays.csv has stage " + std::to_string(r.stage) + " run " +
             std::to_string(r.run) + " twice or out of its slice";
  return {};
}

// Shortens the digest to its first 19 characters for messages only; comparisons use the whole of
// it.
std::string Describe(const Provenance& p) {
  return "version " + p.version + ", assets " + p.assetDigest.substr(0, 19) + "...";
}

// The plan comes from the stored report, not from the command line: config and shard are the ones
// it was started with, and of the options PlayAndReport uses just the number of jobs.
int ResumeMode(const SimOptions& options) {
  std::string error;
  std::optional<ReadBack> report = ReadReport(options.resumeDir, error);
  if (!report) return Fail(error);
  const std::optional<Provenance> provenance = CurrentProvenance(error);
  if (!provenance) return Fail(error);
  // Must come before the comparison below, which dereferences the stored provenance.
  if (!report->provenance)
    return Fail(options.resumeDir + " does not say which version and assets it was played on");
  // Plays of another game would mix into the stopped run's figures.
  if (!report->provenance->SameGameAs(*provenance))
    return Fail(options.resumeDir + " was played on " + Describe(*report->provenance) +
                "; this program is " + Describe(*provenance) + ": resuming would mix the two");
  if (std::string wrong = CheckPlays(*report, options.resumeDir); !wrong.empty())
    return Fail(wrong);
  // Only the records are moved out; config and shard are passed by reference into `report`, which
  // outlives the call.
  return PlayAndReport(options, options.resumeDir, report->config, report->shard, *provenance,
                       std::move(report->records));
}

int CompareMode(const SimOptions& options) {
  std::vector<ReadBack> reports;
  for (const std::string& dir : options.compareDirs) {
    std::string error;
    std::optional<ReadBack> report = ReadReport(dir, error);
    if (!report) return Fail(error);
    reports.push_back(std::move(*report));
  }
  std::string error;
  const std::optional<Comparison> comparison = Compare(reports[0], reports[1], error);
  if (!comparison) return Fail(error);
  const std::string& a = options.compareDirs[0];
  const std::string& b = options.compareDirs[1];
  const std::string text = CompareText(*comparison, a, b);
  const std::filesystem::path out = options.outDir;
  std::error_code ec;
  std::filesystem::create_directories(out, ec);
  if (ec) return Fail("cannot create " + out.string() + ": " + ec.message());
  for (const auto& [name, content] : {std::pair{"compare.csv", CompareCsv(*comparison)},
                                      std::pair{"compare.svg", CompareChartSvg(*comparison, a, b)},
                                      std::pair{"compare.txt", text}})
    if (!WriteFileSafely(out / name, content, error)) return Fail(error);
  std::cout << text;
  std::cerr << "popfield simulate: comparison in " << out.string() << "\n";
  return 0;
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
  if (!parts.front().provenance)
    return Fail(options.mergeDirs.front() +
                " does not say which version and assets it was played on; play it again");
  const Provenance& provenance = *parts.front().provenance;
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
    // The same options on another game give other numbers: such plays must not be mixed.
    if (!part.provenance)
      return Fail(dir + " does not say which version and assets it was played on; play it again");
    if (part.provenance->assetDigest != provenance.assetDigest)
      return Fail(dir + " was played on other assets (" +
                  part.provenance->assetDigest.substr(0, 19) + "...) than " +
                  options.mergeDirs.front() + " (" + provenance.assetDigest.substr(0, 19) + "...)");
    if (part.provenance->version != provenance.version)
      return Fail(dir + " was played by version " + part.provenance->version + ", " +
                  options.mergeDirs.front() + " by " + provenance.version);
    if (part.missing > 0)
      return Fail(dir + " is incomplete (" + std::to_string(part.missing) +
                  " plays missing); finish it with: popfield simulate --resume " + dir);
    if (part.shard.count != count)
      return Fail(dir + " is a slice of " + std::to_string(part.shard.count) + ", " +
                  options.mergeDirs.front() + " of " + std::to_string(count));
    if (!indices.insert(part.shard.index).second)
      return Fail(dir + " holds shard " + std::to_string(part.shard.index) + "/" +
                  std::to_string(count) + " a second time");
    // Every play must be one the slice was meant to play, exactly once.
    if (std::string wrong = CheckPlays(part, dir); !wrong.empty()) return Fail(wrong);
    if (static_cast<int64_t>(part.records.size()) != PlannedCount(c, part.shard))
      return Fail(
          dir + "/plays.csv lacks " +
          std::to_string(PlannedCount(c, part.shard) - static_cast<int64_t>(part.records.size())) +
          " of its plays");
    records.insert(records.end(), part.records.begin(), part.records.end());
  }
  for (int k = 1; k <= count; ++k)
    if (!indices.count(k))
      return Fail("shard " + std::to_string(k) + "/" + std::to_string(count) +
                  " is missing from the merge");
  std::string error;
  // A journal in the folder would be read as plays of the merged report.
  std::error_code exists;
  if (std::filesystem::is_directory(options.outDir, exists) &&
      !RemoveJournal(options.outDir, error))
    return Fail(error);
  if (!WriteReport(options.outDir, config, Shard{}, provenance, records, error)) return Fail(error);
  return Finish(options.outDir, records);
}

// The worker's side: one play, its record written where the pool will look for it.
int PlayMode(const SimOptions& options) {
  if (options.parent) {
#ifdef __linux__
    // Killed when the run ends, however it ends; a run that ended before this took effect has
    // left this process to another parent.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
#endif
    if (::getppid() != *options.parent) return 2;
  }
  // The same copy of the assets the game itself would use.
  std::string error;
  const std::optional<std::filesystem::path> assets = FindAssetDir(error);
  if (!assets) return Fail(error);
  const PlayRecord record = PlayOne(options.play, *assets, options.dataDir);
  if (!WriteFileSafely(options.resultFile, ToJsonLine(record) + "\n", error)) return Fail(error);
  if (record.failure == Failure::Error)
    engine::Log(engine::LogLevel::Error) << record.message << "\n";
  return 0;
}

// Removes a run's temporary folder once its standard input ends: the run and its workers hold
// the other end of that pipe, so the end comes when the last of them has ended.
int CleanUpMode(const SimOptions& options) {
  // The terminal's Ctrl-C or a scheduler's SIGTERM stops the run, which then cleans up itself;
  // this process stays for the case that the run itself cannot.
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) ::signal(signal, SIG_IGN);
  char buffer[64];
  for (;;) {
    const ssize_t got = ::read(0, buffer, sizeof buffer);
    if (got > 0 || (got < 0 && errno == EINTR)) continue;
    break;
  }
  // Only ever a run's own folder, as Workers.cpp names them.
  const std::filesystem::path dir = options.cleanUpDir;
  if (dir.filename().string().rfind("popfield-sim-", 0) != 0)
    return Fail("clean-up removes only a run's temporary folder, not " + dir.string());
  std::error_code ec;
  if (std::filesystem::is_directory(std::filesystem::symlink_status(dir, ec)))
    std::filesystem::remove_all(dir, ec);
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
    case SimMode::Resume:
      return ResumeMode(options);
    case SimMode::Compare:
      return CompareMode(options);
    case SimMode::Merge:
      return MergeMode(options);
    case SimMode::Play:
      return PlayMode(options);
    case SimMode::CleanUp:
      return CleanUpMode(options);
  }
  return 2;
}

}  // namespace app
