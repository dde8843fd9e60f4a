#include "engine/core/Clock.h"

#include <algorithm>

namespace engine {

void Clock::BeginFrame(float realSeconds) {
  realSeconds = std::clamp(realSeconds, 0.0f, kMaxFrameTime);
  now_.frame += 1;
  now_.unscaledDeltaTime = realSeconds;
  now_.deltaTime = realSeconds * timeScale_;
  now_.unscaledTime += realSeconds;
  now_.time += now_.deltaTime;
  fixedAccumulator_ += now_.deltaTime;
}

int Clock::TakeFixedSteps() {
  // A small tolerance keeps a 1/60 frame from owing 0 steps one frame and 2 the next.
  constexpr double kTolerance = 1e-6;
  int steps = 0;
  while (fixedAccumulator_ + kTolerance >= fixedStep_ && steps < 8) {
    fixedAccumulator_ -= fixedStep_;
    ++steps;
  }
  if (steps == 8) fixedAccumulator_ = 0;
  return steps;
}

}  // namespace engine
