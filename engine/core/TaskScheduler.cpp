#include "engine/core/TaskScheduler.h"

#include <algorithm>

#include "engine/core/Component.h"

namespace engine {

namespace {
constexpr size_t kNotResuming = static_cast<size_t>(-1);
// Frame times are floats; a wait of 0.1 s over six 1/60 frames must not miss by a rounding.
constexpr double kTimeTolerance = 1e-6;
}  // namespace

TaskScheduler::~TaskScheduler() {
  for (Entry& entry : entries_) Finish(entry);
}

TaskHandle TaskScheduler::Start(Component& owner, Task task, uint64_t currentFrame) {
  if (task.IsDone()) return {};
  Entry entry;
  entry.handle = task.Release();
  entry.owner = &owner;
  entry.ownerId = owner.GetHandleId();
  entry.suspendedFrame = currentFrame;
  entry.running = std::make_shared<bool>(true);
  TaskHandle handle(entry.running);
  entries_.push_back(std::move(entry));
  owner.runningTasks_ += 1;
  return handle;
}

bool TaskScheduler::WaitIsOver(TaskWait& wait, const FrameTime& now) {
  switch (wait.kind) {
    case TaskWait::Kind::NextFrame:
      return true;
    case TaskWait::Kind::ScaledSeconds:
      wait.remaining -= now.deltaTime;
      break;
    case TaskWait::Kind::RealSeconds:
      wait.remaining -= now.unscaledDeltaTime;
      break;
  }
  return wait.remaining <= kTimeTolerance;
}

void TaskScheduler::Tick(const FrameTime& now) {
  const size_t count = entries_.size();  // tasks started while ticking wait for the next frame
  for (size_t i = 0; i < count; ++i) {
    if (!entries_[i].handle || entries_[i].cancelled) continue;
    if (!HandleRegistry::Get().IsAlive(entries_[i].ownerId)) {
      Finish(entries_[i]);
      continue;
    }
    if (entries_[i].suspendedFrame == now.frame) continue;
    if (!WaitIsOver(entries_[i].handle.promise().wait, now)) continue;

    resumingIndex_ = i;
    Task::Handle handle = entries_[i].handle;
    handle.resume();  // may start or cancel tasks: index access only from here on
    resumingIndex_ = kNotResuming;

    Entry& entry = entries_[i];
    entry.suspendedFrame = now.frame;
    if (entry.cancelled || handle.done()) Finish(entry);
  }
  Compact();
}

void TaskScheduler::CancelOwner(const Component& owner) {
  for (size_t i = 0; i < entries_.size(); ++i) {
    Entry& entry = entries_[i];
    if (!entry.handle || entry.owner != &owner) continue;
    // A task cannot destroy its own frame while it runs; it is finished when it suspends.
    if (i == resumingIndex_) {
      entry.cancelled = true;
    } else {
      Finish(entry);
    }
  }
}

size_t TaskScheduler::RunningCount() const {
  return static_cast<size_t>(std::count_if(
      entries_.begin(), entries_.end(), [](const Entry& e) { return e.handle && !e.cancelled; }));
}

void TaskScheduler::Finish(Entry& entry) {
  if (!entry.handle) return;
  entry.handle.destroy();
  entry.handle = {};
  *entry.running = false;
  if (HandleRegistry::Get().IsAlive(entry.ownerId)) {
    const_cast<Component*>(entry.owner)->runningTasks_ -= 1;
  }
}

void TaskScheduler::Compact() {
  if (resumingIndex_ != kNotResuming) return;
  std::erase_if(entries_, [](const Entry& e) { return !e.handle; });
}

}  // namespace engine
