// The simulator's report in one directory: per-stage figures (stages.csv, summary.json), every
// play (plays.csv, which a merge reads back) and the chart (balance.svg). The figures are a
// function of the set of plays alone, whatever order they came in.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/sim/Play.h"
#include "app/sim/Provenance.h"
#include "app/sim/Stats.h"

namespace app::sim {

struct SimConfig {
  int firstStage = 0;
  int lastStage = 0;
  int runs = 1;
  uint64_t seed = 1;
  float aimError = 9.0f;
  double giveUpSeconds = 120;
};

// The K-th (from 1) of N slices of a simulation's plays; 1/1 is the whole.
struct Shard {
  int index = 1;
  int count = 1;
  bool Whole() const { return count == 1; }
};

// The limits of a simulation, the same for the command line's flags and for a configuration read
// back from a report (an edited summary.json must not plan thousands of millions of plays): far
// beyond any real use, and small enough that counts and indices never overflow.
inline constexpr int kMaxStage = 1000000;
inline constexpr int kMaxRuns = 100000;
inline constexpr int kMaxShards = kMaxRuns;
inline constexpr double kMaxAimError = 1000;
inline constexpr double kMaxGiveUp = 86400;
inline constexpr int64_t kMaxPlays = 10000000;

bool StagesAllowed(int first, int last);         // 0 <= first <= last <= kMaxStage
bool RunsAllowed(int runs);                      // 1 to kMaxRuns
bool AimErrorAllowed(double px);                 // 0 to kMaxAimError, finite
bool GiveUpAllowed(double seconds);              // above 0, up to kMaxGiveUp
bool ShardAllowed(const Shard& shard);           // 1 <= index <= count <= kMaxShards
bool PlayCountAllowed(const SimConfig& config);  // at most kMaxPlays in all

// The first of the rules above that `config` and `shard` break, as one line naming the field as
// summary.json does ("config.runs is 2000000000, not from 1 to 100000"); empty when the command
// line could have given them.
std::string ConfigProblem(const SimConfig& config, const Shard& shard);

struct StageSummary {
  int stage = 0;
  int plays = 0;
  int cleared = 0;
  int dark = 0;                           // failed: a dart burst a dark balloon
  int stuck = 0;                          // failed: no result within the give-up time
  int other = 0;                          // failed for another reason
  int errors = 0;                         // not played (not counted in the clear rate)
  std::optional<double> clearRate;        // of the plays that were played
  std::optional<Interval> clearInterval;  // its 95 % Wilson interval
  std::optional<double> dartsMedian;      // darts of a clear
  std::optional<double> dartsP90;
  std::optional<double> secondsMedian;  // game seconds of a clear
  std::optional<double> secondsP90;
  std::optional<double> secondsPerClear;  // all played seconds, failed tries too, per clear
  int longestCombo = 0;
  std::optional<double> comboMedian;  // of each play's longest combo
};

// The p-th quantile (0..1) with linear interpolation between closest ranks; empty input gives
// nothing.
std::optional<double> Quantile(std::vector<double> values, double p);

// One summary per stage number that has plays, in stage order.
std::vector<StageSummary> Summarize(const std::vector<PlayRecord>& records);

// Which plays of the whole simulation belong to `shard`, in canonical order (stage, then run).
std::vector<PlaySpec> PlanPlays(const SimConfig& config, const Shard& shard);
// How many plays PlanPlays gives, without making them.
int64_t PlannedCount(const SimConfig& config, const Shard& shard);

// Why `record`, read back from a file, cannot be a play of (config, shard): a stage or run
// outside the plan or the slice, or seeds other than the ones MakePlaySpec gives for its stage
// and run (`gameSeedField` and `botSeedField` are the seeds' names in that file). Empty when it
// can.
std::string RecordProblem(const PlayRecord& record, const SimConfig& config, const Shard& shard,
                          const char* gameSeedField, const char* botSeedField);

// A report is complete when it holds every planned play of its slice; one written when a run was
// stopped is not, and says how many plays are missing.

// Sorts the records into canonical order and writes the four files (each through
// WriteFileSafely). False with one line in `error`.
bool WriteReport(const std::filesystem::path& dir, const SimConfig& config, const Shard& shard,
                 const Provenance& provenance, std::vector<PlayRecord> records, std::string& error);

struct ReadBack {
  SimConfig config;
  Shard shard;
  std::optional<Provenance> provenance;  // empty in a report of a program before provenance
  int64_t missing = 0;                   // planned plays the report lacks
  std::vector<PlayRecord> records;
};
// Reads a report directory's summary.json (configuration, shard, provenance), plays.csv and the
// journal of plays finished since plays.csv was written (a run killed before it could write its
// report), if there is one. Everything is held to what a run could have written: the
// configuration to ConfigProblem's rules, every play to RecordProblem's. Nothing, with one line
// naming the file (and line) and the field in `error`, for a missing, damaged or edited report.
std::optional<ReadBack> ReadReport(const std::filesystem::path& dir, std::string& error);

// The files' contents, for the writers and the tests.
std::string StagesCsv(const std::vector<StageSummary>& stages);
std::string SummaryJson(const SimConfig& config, const Shard& shard, const Provenance& provenance,
                        const std::vector<PlayRecord>& records,
                        const std::vector<StageSummary>& stages);
std::string PlaysCsv(const std::vector<PlayRecord>& records);
// Each row is checked with `check`, when given; a refused row is an error of its line.
std::optional<std::vector<PlayRecord>> ParsePlaysCsv(const std::string& text, std::string& error,
                                                     const RecordCheck& check = {});

}  // namespace app::sim
