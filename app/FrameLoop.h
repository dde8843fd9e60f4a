// Drives a scene frame after frame. Headless, every frame lasts a fixed 1/60 s, as fast as the
// machine allows or paced to the wall clock, so that a seed and a touch script always give the
// same game. In a window every frame lasts the wall-clock time since the previous one, so that
// game time keeps up with the player's on a machine too slow for 60 frames a second; the scene
// clamps stalls and keeps the physics on its fixed step either way.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>

#include "engine/core/Scene.h"

namespace app {

struct FrameLoopLimits {
  std::optional<uint64_t> frames;
  std::optional<double> seconds;  // scaled game seconds
};

enum class FrameTiming {
  Fixed,       // 1/60 s per frame, frames back to back (headless)
  FixedPaced,  // 1/60 s per frame, at most 60 frames per wall-clock second (headless --realtime)
  Measured,    // the wall-clock time since the previous frame, at most 60 a second (a window)
};

// Where the loop reads the wall clock and waits on it; tests hand in one they advance themselves.
class WallClock {
 public:
  using TimePoint = std::chrono::steady_clock::time_point;
  virtual ~WallClock() = default;
  virtual TimePoint Now() = 0;
  virtual void SleepUntil(TimePoint when) = 0;
  // The machine's steady clock.
  static WallClock& System();
};

class FrameLoop {
 public:
  static constexpr float kFrameTime = 1.0f / 60.0f;

  FrameLoop(engine::Scene& scene, FrameTiming timing, WallClock& clock = WallClock::System())
      : scene_(scene), timing_(timing), clock_(clock) {}

  // Runs until a limit is reached or `keepRunning` says stop. Returns the frames run.
  uint64_t Run(const FrameLoopLimits& limits, const std::function<bool()>& keepRunning = {});

 private:
  // The time the next frame lasts, in wall-clock seconds; waits first unless frames run back to
  // back.
  float NextFrameTime(const FrameLoopLimits& limits);
  bool SecondsReached(const FrameLoopLimits& limits, uint64_t frames) const;

  engine::Scene& scene_;
  FrameTiming timing_;
  WallClock& clock_;
  WallClock::TimePoint nextFrame_{};
  std::optional<WallClock::TimePoint> lastFrame_;
};

}  // namespace app
