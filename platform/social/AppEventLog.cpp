#include "platform/social/AppEventLog.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <ctime>
#include <iostream>
#include <nlohmann/json.hpp>
#include <system_error>
#include <utility>

#include "engine/core/Log.h"

namespace platform {

namespace {

std::string Iso8601Utc(std::chrono::system_clock::time_point time) {
  using namespace std::chrono;
  const auto millis = duration_cast<milliseconds>(time.time_since_epoch()).count();
  // Floor division, so that times before 1970 still get a millisecond part in 0..999.
  long long seconds = millis / 1000;
  long long ms = millis % 1000;
  if (ms < 0) {
    ms += 1000;
    --seconds;
  }
  const std::time_t t = static_cast<std::time_t>(seconds);
  std::tm utc{};
  gmtime_r(&t, &utc);
  // Room for every field at its widest (an int's eleven characters), so nothing is cut off.
  char text[96];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03lldZ", utc.tm_year + 1900,
                utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, ms);
  return text;
}

}  // namespace

std::string FormatAppEventLine(const AppEvent& event, std::chrono::system_clock::time_point time) {
  nlohmann::ordered_json line;
  line["time"] = Iso8601Utc(time);
  line["name"] = event.name;
  // JSON has no NaN or infinity; such a value is left out rather than written as null.
  if (event.valueToSum && std::isfinite(*event.valueToSum)) line["valueToSum"] = *event.valueToSum;
  nlohmann::ordered_json params = nlohmann::ordered_json::object();
  for (const auto& [key, value] : event.parameters) params[key] = value;
  line["params"] = std::move(params);
  return line.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

AppEventLog::AppEventLog(std::filesystem::path file, Clock clock)
    : path_(std::move(file)), clock_(std::move(clock)) {
  if (!clock_) clock_ = [] { return std::chrono::system_clock::now(); };
}

AppEventLog::~AppEventLog() {
  if (file_) std::fclose(file_);
}

bool AppEventLog::OpenFile() {
  if (file_) return true;
  std::error_code ec;
  if (path_.has_parent_path()) std::filesystem::create_directories(path_.parent_path(), ec);
  // Never through a link: one planted at the log's name would have the game append to whatever
  // it points at. Non-blocking for the open only, so a pipe put there cannot hang the game.
  // The log holds the player's identifiers: only the player reads it.
  constexpr int kFlags = O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
  const int fd = ::open(path_.c_str(), kFlags, 0600);
  if (fd < 0) {
    if (errno == ELOOP) {
      Fail("not written, it is a symbolic link");
    } else if (errno == ENXIO) {  // a pipe nobody reads
      Fail("not written, it is not a regular file");
    } else {
      Fail("cannot open: " + std::string(std::strerror(errno)));
    }
    return false;
  }
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    Fail("not written, it is not a regular file");
    return false;
  }
  ::fcntl(fd, F_SETFL, O_APPEND);
  file_ = ::fdopen(fd, "a");
  if (!file_) {
    Fail("cannot open: " + std::string(std::strerror(errno)));
    ::close(fd);
    return false;
  }
  return true;
}

bool AppEventLog::Append(const AppEvent& event) {
  if (!OpenFile()) return false;
  const std::string line = FormatAppEventLine(event, clock_()) + "\n";
  const bool written =
      std::fwrite(line.data(), 1, line.size(), file_) == line.size() && std::fflush(file_) == 0;
  if (!written) Fail("cannot write: " + std::string(std::strerror(errno)));
  return written;
}

void AppEventLog::Fail(const std::string& what) {
  // One message for the first failure; the game goes on and later events are tried again.
  if (!lastError_.empty()) return;
  lastError_ = path_.string() + ": " + what;
  engine::Log(engine::LogLevel::Warning) << "popfield: analytics: " << lastError_ << '\n';
}

}  // namespace platform
