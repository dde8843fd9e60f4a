// Small helpers the game shares. `timer` does something once, a given number of seconds of
// scaled game time later, as a timed task owned by a component: the callback never runs if the
// owner's object is destroyed or deactivated first, or the owner stops its tasks.
#pragma once

#include <functional>

#include "engine/core/Component.h"
#include "engine/tasks/Task.h"

namespace game {

class SomeUtils {
 public:
  // Starts the task and returns at once. A time of 0 or less calls back on the next frame.
  static engine::TaskHandle timer(engine::Component& target, float time, std::function<void()> cb);

 private:
  static engine::Task IE_timer(float time, std::function<void()> cb);
};

}  // namespace game
