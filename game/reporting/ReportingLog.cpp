/*
 * Routes both levels through Write, which hands a line to the sink or, when none is set, to the
 * engine's log.
 */
#include "game/reporting/ReportingLog.h"

#include <utility>

#include "engine/core/Log.h"

namespace Tavilo {

namespace {

LogSink& Sink() {
  // Built on first use, so even a very early line finds a constructed sink.
  static LogSink sink;
  return sink;
}

void Write(LogLevel level, std::string_view message) {
  if (const LogSink& sink = Sink()) {
    sink(level, message);
    return;
  }
  engine::LogWrite(level == LogLevel::Debug ? engine::LogLevel::Debug : engine::LogLevel::Error,
                   message);
}

}  // namespace

void SetLogSink(LogSink sink) {
  Sink() = std::move(sink);
}
void LogDebug(std::string_view message) {
  Write(LogLevel::Debug, message);
}
void LogError(std::string_view message) {
  Write(LogLevel::Error, message);
}

}  // namespace Tavilo
