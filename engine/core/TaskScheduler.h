// Steps the timed tasks of one scene, once per frame, in the order they were started.
#pragma once

#include <memory>
#include <vector>

#include "engine/core/Clock.h"
#include "engine/core/Handle.h"
#include "engine/tasks/Task.h"

namespace engine {

class Component;

class TaskScheduler {
 public:
  TaskScheduler() = default;
  TaskScheduler(const TaskScheduler&) = delete;
  TaskScheduler& operator=(const TaskScheduler&) = delete;
  ~TaskScheduler();

  // Adopts a task for `owner`. A task that already ran to its end is simply dropped.
  TaskHandle Start(Component& owner, Task task, uint64_t currentFrame);
  // Resumes every task whose wait is over. A wait that began in this same frame is not counted
  // down until the next one, so "0.5 s" means 0.5 s of frames after the frame that started it.
  void Tick(const FrameTime& now);
  // Ends the owner's tasks without resuming them. Safe to call from inside a running task.
  void CancelOwner(const Component& owner);

  size_t RunningCount() const;

 private:
  struct Entry {
    Task::Handle handle;
    const Component* owner = nullptr;
    HandleId ownerId;
    uint64_t suspendedFrame = 0;
    std::shared_ptr<bool> running;
    bool cancelled = false;
  };
  static bool WaitIsOver(TaskWait& wait, const FrameTime& now);
  void Finish(Entry& entry);
  void Compact();

  std::vector<Entry> entries_;
  size_t resumingIndex_ = static_cast<size_t>(-1);
};

}  // namespace engine
