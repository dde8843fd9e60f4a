// Runs plays in worker processes: each play is a fresh run of this program in its internal
// "simulate play" mode, with its own temporary data directory, so plays share nothing (no
// statics, no save store, no random generator) and their numbers do not depend on how many run
// side by side or in which order.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/sim/Play.h"

namespace app::sim {

class Progress;

struct WorkerPool {
  std::filesystem::path executable;  // this program
  int jobs = 1;                      // plays at a time
};

// The arguments of the internal mode that plays `spec` and writes its record to `resultFile`,
// as a worker of this process.
std::vector<std::string> PlayArguments(const PlaySpec& spec, const std::filesystem::path& dataDir,
                                       const std::filesystem::path& resultFile);

// Called with each play as its worker ends, before the next is counted; false, with one line in
// `error`, stops the run (the record could not be kept).
using OnPlayFinished = std::function<bool(const PlayRecord& record, std::string& error)>;

// Plays every spec; a play that could not be played comes back as an error record (and a note
// on the progress line). Nothing, with `error` set, when a worker cannot be started at all or
// `finished` refuses a play. The workers end with this process, even when it is killed, and
// their temporary folders go then too.
// SIGINT or SIGTERM stops the run: the running workers are stopped and their directories
// removed, `stopSignal` is set, and the plays finished so far come back.
std::optional<std::vector<PlayRecord>> RunPlays(const WorkerPool& pool,
                                                const std::vector<PlaySpec>& specs,
                                                Progress& progress, const OnPlayFinished& finished,
                                                std::string& error, int& stopSignal);

}  // namespace app::sim
