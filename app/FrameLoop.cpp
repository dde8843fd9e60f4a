#include "app/FrameLoop.h"

#include <chrono>
#include <thread>

namespace app {

uint64_t FrameLoop::Run(const FrameLoopLimits& limits, const std::function<bool()>& keepRunning) {
  using Clock = std::chrono::steady_clock;
  const auto frameDuration = std::chrono::duration_cast<Clock::duration>(
      std::chrono::duration<double>(kFrameTime));
  auto nextFrame = Clock::now();
  uint64_t frames = 0;
  // Game time is counted in ticks, not summed floats, so "--seconds 2" is exactly 120 frames.
  const uint64_t secondsLimit =
      limits.seconds ? static_cast<uint64_t>(*limits.seconds / kFrameTime + 0.5) : 0;
  while (true) {
    if (limits.frames && frames >= *limits.frames) break;
    if (limits.seconds && frames >= secondsLimit) break;
    if (keepRunning && !keepRunning()) break;
    if (realtime_) {
      std::this_thread::sleep_until(nextFrame);
      nextFrame += frameDuration;
      // After a long stall, do not rush to catch up: the frame time is capped anyway.
      if (Clock::now() > nextFrame + 4 * frameDuration) nextFrame = Clock::now();
    }
    scene_.Frame(kFrameTime);
    ++frames;
  }
  return frames;
}

}  // namespace app
