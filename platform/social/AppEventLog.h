// Where the desktop social SDK delivers app events: one JSON object per line in a file
// (analytics.jsonl in the data directory), appended and flushed per event, so that a crash loses
// nothing already logged and a reader may follow the file while the game runs.
//
//   {"time":"2024-05-01T10:00:00.250Z","name":"try","params":{"id":"u1","stage":"7"}}
//
// "time" is UTC with milliseconds; "valueToSum" follows "name" only when given; "params" keeps
// the parameters in the order they were put in.
#pragma once

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "platform/social/SocialSdk.h"

namespace platform {

struct AppEvent {
  std::string name;
  std::optional<double> valueToSum;
  AppEventParameters parameters;
};

// One line, without its line break. Never throws: text that is not UTF-8 is written with
// replacement characters.
std::string FormatAppEventLine(const AppEvent& event, std::chrono::system_clock::time_point time);

class AppEventLog {
 public:
  using Clock = std::function<std::chrono::system_clock::time_point()>;

  // The file (and its folder) is made on the first event; a symbolic link or anything but a
  // regular file at its name is refused, never followed. `clock` defaults to the system clock.
  explicit AppEventLog(std::filesystem::path file, Clock clock = {});
  ~AppEventLog();
  AppEventLog(const AppEventLog&) = delete;
  AppEventLog& operator=(const AppEventLog&) = delete;

  // False when the line could not be written; the first failure is kept in LastError().
  bool Append(const AppEvent& event);
  const std::filesystem::path& File() const { return path_; }
  const std::string& LastError() const { return lastError_; }

 private:
  bool OpenFile();
  void Fail(const std::string& what);

  std::filesystem::path path_;
  Clock clock_;
  std::FILE* file_ = nullptr;
  std::string lastError_;
};

}  // namespace platform
