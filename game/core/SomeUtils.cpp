/*
 * Runs a callback after a delay, as a coroutine task started on the target component.
 */
#include "game/core/SomeUtils.h"

#include <cassert>

namespace game {

engine::TaskHandle SomeUtils::timer(engine::Component& target, float time,
                                    std::function<void()> cb) {
  assert(cb && "a timer needs a callback");
  return target.StartTask(IE_timer(time, std::move(cb)));
}

// The callback is taken by value so that the coroutine frame owns it across the wait; a reference
// could dangle by then.
engine::Task SomeUtils::IE_timer(float time, std::function<void()> cb) {
  co_await engine::WaitSeconds(time);
  cb();
}

}  // namespace game
