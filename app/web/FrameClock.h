// The frame time of a page: the seconds between the timestamps the browser hands its animation
// frames. Those come from the display's own clock (each is the moment the frame is shown), so a
// 120 Hz screen gets frames half as long as a 60 Hz one and the game keeps the same speed on
// both, where reading the time at the moment the code runs would add each frame's jitter. A
// stall (a slow frame, a debugger) is clamped like the scene clamps one; the first frame after
// Restart() lasts nothing, so the time a page spent hidden or loading is no game time.
#pragma once

#include <cmath>
#include <optional>

#include "engine/core/Clock.h"

namespace app {

class FrameClock {
 public:
  // The seconds since the previous frame's timestamp (milliseconds, as the browser gives them);
  // 0 for the first frame, a timestamp that went backwards or one that is not a number.
  float Next(double timestampMs) {
    if (!std::isfinite(timestampMs)) return 0;
    const std::optional<double> last = last_;
    last_ = timestampMs;
    if (!last || timestampMs <= *last) return 0;
    const double seconds = (timestampMs - *last) / 1000.0;
    return static_cast<float>(std::fmin(seconds, engine::Clock::kMaxFrameTime));
  }
  // The next frame starts the clock over (the page was shown again, the game just started).
  void Restart() { last_.reset(); }

 private:
  std::optional<double> last_;
};

}  // namespace app
