// The reporting package's debug and error lines. They go to the program's log front (debug lines
// show with --log-level debug) unless a sink is set (a test captures them this way). Main thread
// only.
#pragma once

#include <functional>
#include <string_view>

namespace Tavilo {

enum class LogLevel { Debug, Error };
using LogSink = std::function<void(LogLevel, std::string_view message)>;

// An empty sink restores the log front.
void SetLogSink(LogSink sink);
void LogDebug(std::string_view message);
void LogError(std::string_view message);

}  // namespace Tavilo
