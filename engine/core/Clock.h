// The frame clock: scaled and real frame time, the time scale and the fixed physics step.
#pragma once

#include <cstdint>

namespace engine {

// What one frame knows about time. Totals are doubles, so that long runs of fixed frame times
// do not drift the way a float sum does.
struct FrameTime {
  float deltaTime = 0;          // scaled by the time scale; 0 while the scale is 0
  float unscaledDeltaTime = 0;  // real frame time
  double time = 0;              // scaled seconds since the scene started
  double unscaledTime = 0;      // real seconds since the scene started
  uint64_t frame = 0;           // index of the current frame, from 1
};

class Clock {
 public:
  static constexpr float kDefaultFixedStep = 1.0f / 60.0f;
  // A frame longer than this (a debugger pause, a stalled machine) is clamped so that the
  // physics does not have to catch up in one burst.
  static constexpr float kMaxFrameTime = 0.1f;

  void SetTimeScale(float scale) { timeScale_ = scale < 0 ? 0 : scale; }
  float GetTimeScale() const { return timeScale_; }
  void SetFixedStep(float step) { fixedStep_ = step; }
  float GetFixedStep() const { return fixedStep_; }

  // Starts a new frame that lasted `realSeconds` of real time.
  void BeginFrame(float realSeconds);
  // How many fixed steps the physics owes this frame (scaled time, accumulated across frames).
  int TakeFixedSteps();

  const FrameTime& Now() const { return now_; }

 private:
  FrameTime now_;
  float timeScale_ = 1;
  float fixedStep_ = kDefaultFixedStep;
  double fixedAccumulator_ = 0;
};

}  // namespace engine
