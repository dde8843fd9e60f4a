// Drives a scene frame after frame: at a fixed frame time as fast as the machine allows
// (headless), or paced to the wall clock (a window, or headless with --realtime).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "engine/core/Scene.h"

namespace app {

struct FrameLoopLimits {
  std::optional<uint64_t> frames;
  std::optional<double> seconds;  // scaled game seconds
};

class FrameLoop {
 public:
  static constexpr float kFrameTime = 1.0f / 60.0f;

  FrameLoop(engine::Scene& scene, bool realtime) : scene_(scene), realtime_(realtime) {}

  // Runs until a limit is reached or `keepRunning` says stop. Returns the frames run.
  uint64_t Run(const FrameLoopLimits& limits, const std::function<bool()>& keepRunning = {});

 private:
  engine::Scene& scene_;
  bool realtime_;
};

}  // namespace app
