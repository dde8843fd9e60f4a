// The current time in UTC, behind an interface so that tests can stand at any moment (the last
// second of a day, the next day).
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>

namespace platform {

class UtcClock {
 public:
  virtual ~UtcClock() = default;
  virtual std::chrono::system_clock::time_point Now() const = 0;
};

// The machine's clock.
class SystemUtcClock : public UtcClock {
 public:
  std::chrono::system_clock::time_point Now() const override {
    return std::chrono::system_clock::now();
  }
};

// A clock that stands where it is set. Atomic, so that a test server's thread may move it while
// the main loop reads it.
class SettableUtcClock : public UtcClock {
 public:
  using TimePoint = std::chrono::system_clock::time_point;

  explicit SettableUtcClock(TimePoint start = TimePoint{}) { Set(start); }

  std::chrono::system_clock::time_point Now() const override {
    return TimePoint(std::chrono::microseconds(micros_.load()));
  }
  void Set(TimePoint time) {
    micros_ =
        std::chrono::duration_cast<std::chrono::microseconds>(time.time_since_epoch()).count();
  }
  void Advance(std::chrono::microseconds by) { micros_ += by.count(); }

 private:
  std::atomic<std::int64_t> micros_{0};
};

}  // namespace platform
