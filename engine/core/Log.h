// The program's one log front: every line any part of the program writes for a person goes
// through here, is filtered by its level and reaches one sink (standard error unless one is set;
// in the browser build standard error is the page's console). On standard error every line
// starts with the program's name ("popfield: "), added where the line does not carry it. The
// default shows warnings and errors only, so that a normal run prints nothing a player does not
// need. Any thread may log: the level is atomic and the sink is called under a lock, so a sink must
// not log itself.
#pragma once

#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>

namespace engine {

// From the most to the least important; a level shows itself and every level above it.
enum class LogLevel { Error, Warning, Info, Debug };

// "error", "warning", "info", "debug"; nothing for any other text.
std::optional<LogLevel> ParseLogLevel(std::string_view text);
std::string_view ToString(LogLevel level);
// The one line a person gets for a bad level name (from a flag or the environment).
std::string BadLogLevelMessage(std::string_view source, std::string_view text);
// The environment variable that sets the level when no flag does.
inline constexpr const char* kLogLevelVariable = "POPFIELD_LOG_LEVEL";

void SetLogLevel(LogLevel level);
LogLevel GetLogLevel();
bool LogEnabled(LogLevel level);

// Receives each shown line without its line break. An empty sink restores standard error.
using LogSink = std::function<void(LogLevel, std::string_view line)>;
void SetLogSink(LogSink sink);

// Writes one line if its level is shown (a trailing line break is dropped).
void LogWrite(LogLevel level, std::string_view line);
// printf-style, so that a former fprintf(stderr, ...) becomes a one-line change.
[[gnu::format(printf, 2, 3)]] void LogF(LogLevel level, const char* format, ...);

// A line assembled with <<, written when the statement ends:
// `engine::Log(engine::LogLevel::Warning) << "ad SDK: " << message;`
class LogLine {
 public:
  explicit LogLine(LogLevel level) : level_(level), enabled_(LogEnabled(level)) {}
  LogLine(const LogLine&) = delete;
  LogLine& operator=(const LogLine&) = delete;
  ~LogLine() {
    if (enabled_) LogWrite(level_, text_.str());
  }
  template <class T>
  LogLine& operator<<(const T& value) {
    if (enabled_) text_ << value;
    return *this;
  }

 private:
  LogLevel level_;
  bool enabled_;
  std::ostringstream text_;
};

inline LogLine Log(LogLevel level) {
  return LogLine(level);
}

}  // namespace engine
