/*
 * Filters log lines by one process-wide level and hands those that pass to the installed sink, or
 * to stderr when there is none. LogF formats its arguments and gives the text to LogWrite, which
 * delivers it. The level is an atomic read without a lock, while a mutex guards the sink and stays
 * held during delivery, so lines from several threads come out one at a time.
 */
#include "engine/core/Log.h"

#include <array>
#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <utility>
#include <vector>

namespace engine {

namespace {

// Indexed by the numeric value of LogLevel, so the order here must match the enum's.
constexpr std::array<std::string_view, 4> kNames = {"error", "warning", "info", "debug"};

std::atomic<LogLevel>& Level() {
  static std::atomic<LogLevel> level{LogLevel::Warning};
  return level;
}

struct SinkSlot {
  std::mutex mutex;
  LogSink sink;
};

SinkSlot& Slot() {
  static SinkSlot slot;
  return slot;
}

}  // namespace

std::optional<LogLevel> ParseLogLevel(std::string_view text) {
  for (size_t i = 0; i < kNames.size(); ++i)
    if (text == kNames[i]) return static_cast<LogLevel>(i);
  return std::nullopt;
}

std::string_view ToString(LogLevel level) {
  return kNames[static_cast<size_t>(level)];
}

std::string BadLogLevelMessage(std::string_view source, std::string_view text) {
  return std::string(source) + " needs one of error, warning, info, debug, got '" +
         std::string(text) + "'";
}

void SetLogLevel(LogLevel level) {
  Level().store(level, std::memory_order_relaxed);
}

LogLevel GetLogLevel() {
  return Level().load(std::memory_order_relaxed);
}

bool LogEnabled(LogLevel level) {
  return level <= GetLogLevel();
}

void SetLogSink(LogSink sink) {
  SinkSlot& slot = Slot();
  const std::lock_guard lock(slot.mutex);
  slot.sink = std::move(sink);
}

void LogWrite(LogLevel level, std::string_view line) {
  if (!LogEnabled(level)) return;
  // One trailing newline is dropped because the stderr path ends each line itself.
  if (!line.empty() && line.back() == '\n') line.remove_suffix(1);
  SinkSlot& slot = Slot();
  const std::lock_guard lock(slot.mutex);
  if (slot.sink) {
    // The mutex is held during this call, so a sink must not log an enabled line or call
    // SetLogSink.
    slot.sink(level, line);
    return;
  }
  // One write per line, so that lines of several processes sharing the stream stay whole. Each
  // says which program wrote it, whichever part of the program gave it without the name.
  std::string text;
  // Splits at newlines: "a\nb" becomes two prefixed lines, and an empty line stays bare.
  for (std::string_view rest = line;;) {
    const std::size_t end = rest.find('\n');
    const std::string_view one = rest.substr(0, end);
    if (!one.empty() && !one.starts_with("popfield:") && !one.starts_with("popfield "))
      text += "popfield: ";
    text += one;
    text += '\n';
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end + 1);
  }
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fflush(stderr);
}

void LogF(LogLevel level, const char* format, ...) {
  if (!LogEnabled(level)) return;
  va_list args;
  va_start(args, format);
  // The measuring pass uses up args, so the writing pass needs its own copy.
  va_list again;
  va_copy(again, args);
  const int length = std::vsnprintf(nullptr, 0, format, args);
  va_end(args);
  if (length < 0) {
    va_end(again);
    return;
  }
  std::vector<char> text(static_cast<size_t>(length) + 1);
  std::vsnprintf(text.data(), text.size(), format, again);
  va_end(again);
  LogWrite(level, std::string_view(text.data(), static_cast<size_t>(length)));
}

}  // namespace engine
