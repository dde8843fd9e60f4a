// The simulator's command line ("popfield simulate ..."): a run, a merge of shard outputs, or
// the internal modes: one play (what the workers run) and the clean-up of a run's temporary
// folder once the run and its workers have ended. Parsed into one record, with one clear line for
// anything wrong.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/sim/Play.h"
#include "app/sim/Report.h"

namespace app::sim {

enum class SimMode { Run, Resume, Merge, Compare, Play, CleanUp, Help };

struct SimOptions {
  SimMode mode = SimMode::Run;
  SimConfig config;                      // Run
  Shard shard;                           // Run
  std::optional<int> jobs;               // Run and Resume; empty: the CPUs this process may use
  std::string outDir = "simulation";     // Run, Merge and Compare ("comparison" there)
  std::string resumeDir;                 // Resume: the stopped run's report
  std::vector<std::string> mergeDirs;    // Merge
  std::vector<std::string> compareDirs;  // Compare: the two reports, A then B
  PlaySpec play;                         // Play
  std::string dataDir;                   // Play
  std::string resultFile;                // Play
  std::optional<int> parent;             // Play: the run's process, which the worker ends with
  std::string cleanUpDir;                // CleanUp
};

struct SimParse {
  SimOptions options;
  std::string error;  // empty on success
};

SimParse ParseSimOptions(const std::vector<std::string>& args);
std::string SimHelpText();

}  // namespace app::sim
