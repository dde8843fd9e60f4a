// The balance simulator, "popfield simulate ...": plays a range of stages many times with the
// autoplay bot, through the real game, in worker processes, and writes a report a designer reads
// (per-stage CSV and JSON, every play, a chart). Shards of one simulation run anywhere and merge
// into the same report.
#pragma once

#include <string>
#include <vector>

namespace app {

// `args` are the arguments after "simulate". Returns the exit code: 0, 1 when some plays could
// not be played (the report says which), 2 for bad arguments or unreadable input (one line on
// standard error), 130 when interrupted.
int RunSimulator(const std::vector<std::string>& args);

}  // namespace app
