#include "app/FrameLoop.h"

#include <algorithm>
#include <thread>

namespace app {

namespace {

class SystemWallClock final : public WallClock {
 public:
  TimePoint Now() override { return std::chrono::steady_clock::now(); }
  void SleepUntil(TimePoint when) override { std::this_thread::sleep_until(when); }
};

// Below this much game time left, a measured run counts its limit as reached: a float frame
// time never lands exactly on it.
constexpr double kSecondsTolerance = 1e-6;

}  // namespace

WallClock& WallClock::System() {
  static SystemWallClock clock;
  return clock;
}

uint64_t FrameLoop::Run(const FrameLoopLimits& limits, const std::function<bool()>& keepRunning) {
  nextFrame_ = clock_.Now();
  lastFrame_.reset();
  uint64_t frames = 0;
  while (true) {
    if (limits.frames && frames >= *limits.frames) break;
    if (SecondsReached(limits, frames)) break;
    if (keepRunning && !keepRunning()) break;
    scene_.Frame(NextFrameTime(limits));
    ++frames;
  }
  return frames;
}

bool FrameLoop::SecondsReached(const FrameLoopLimits& limits, uint64_t frames) const {
  if (!limits.seconds) return false;
  // Fixed frames count ticks, not summed floats, so "--seconds 2" is exactly 120 frames.
  if (timing_ != FrameTiming::Measured)
    return frames >= static_cast<uint64_t>(*limits.seconds / kFrameTime + 0.5);
  return scene_.Time().time >= *limits.seconds - kSecondsTolerance;
}

float FrameLoop::NextFrameTime(const FrameLoopLimits& limits) {
  if (timing_ == FrameTiming::Fixed) return kFrameTime;
  const auto frameDuration = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
      std::chrono::duration<double>(kFrameTime));
  clock_.SleepUntil(nextFrame_);
  nextFrame_ += frameDuration;
  const WallClock::TimePoint now = clock_.Now();
  // After a long stall, do not rush to catch up: the scene clamps a long frame anyway.
  if (now > nextFrame_ + 4 * frameDuration) nextFrame_ = now;
  if (timing_ == FrameTiming::FixedPaced) return kFrameTime;

  // The first frame has nothing to measure from (loading took its own time).
  float seconds = kFrameTime;
  if (lastFrame_) seconds = std::chrono::duration<float>(now - *lastFrame_).count();
  lastFrame_ = now;
  // The last frame of a limited run ends on the limit, so that "--seconds 2" shows the game as it
  // is 2 game seconds in, however fast the machine is.
  const float scale = scene_.GetClock().GetTimeScale();
  if (limits.seconds && scale > 0) {
    const double left = (*limits.seconds - scene_.Time().time) / scale;
    seconds = std::min(seconds, static_cast<float>(std::max(left, 0.0)));
  }
  return seconds;
}

}  // namespace app
