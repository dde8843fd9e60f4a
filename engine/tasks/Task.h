// Timed tasks: C++20 coroutines owned by a component and stepped by the frame loop.
//
//   Task Blinker::Blink() { co_await WaitSeconds(0.5f); Toggle(); }
//   StartTask(Blink());
//
// A task starts eagerly (it runs up to its first co_await inside the call that creates it) and is
// then adopted by its owner through Component::StartTask. The owner's destruction or deactivation,
// or StopAllTasks, ends it without resuming it again.
#pragma once

#include <cstdint>
#include <exception>
#include <memory>
#include <utility>

#include "engine/tasks/Coroutine.h"

namespace engine {

// What a suspended task waits for.
struct TaskWait {
  enum class Kind { NextFrame, ScaledSeconds, RealSeconds };
  Kind kind = Kind::NextFrame;
  double remaining = 0;
};

class Task {
 public:
  struct promise_type {
    TaskWait wait;
    Task get_return_object() {
      return Task(coro::coroutine_handle<promise_type>::from_promise(*this));
    }
    coro::suspend_never initial_suspend() noexcept { return {}; }
    coro::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() { std::terminate(); }
  };
  using Handle = coro::coroutine_handle<promise_type>;

  Task() = default;
  Task(Task&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
  Task& operator=(Task&& other) noexcept {
    if (this != &other) {
      Destroy();
      handle_ = std::exchange(other.handle_, {});
    }
    return *this;
  }
  ~Task() { Destroy(); }

  bool IsDone() const { return !handle_ || handle_.done(); }
  // Hands the coroutine to its scheduler, which destroys it from then on.
  Handle Release() { return std::exchange(handle_, {}); }

 private:
  explicit Task(Handle handle) : handle_(handle) {}
  void Destroy() {
    if (handle_) handle_.destroy();
    handle_ = {};
  }
  Handle handle_;
};

namespace detail {
struct WaitAwaiter {
  TaskWait wait;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Task::Handle handle) const noexcept { handle.promise().wait = wait; }
  void await_resume() const noexcept {}
};
}  // namespace detail

// Resumes on the first frame at which at least `seconds` of scaled time have passed since the
// wait began; 0 or less resumes on the next frame.
inline detail::WaitAwaiter WaitSeconds(float seconds) {
  return {{TaskWait::Kind::ScaledSeconds, seconds}};
}
// The same in real time, which a time scale of 0 does not stop.
inline detail::WaitAwaiter WaitRealSeconds(float seconds) {
  return {{TaskWait::Kind::RealSeconds, seconds}};
}
inline detail::WaitAwaiter NextFrame() {
  return {{TaskWait::Kind::NextFrame, 0}};
}

// Lets a caller ask whether a task it started still runs. Holding one keeps nothing alive.
class TaskHandle {
 public:
  TaskHandle() = default;
  explicit TaskHandle(std::shared_ptr<const bool> running) : running_(std::move(running)) {}
  bool IsRunning() const { return running_ && *running_; }

 private:
  std::shared_ptr<const bool> running_;
};

}  // namespace engine
