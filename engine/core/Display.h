// What the game asks of the screen it runs on: a target frame rate and an orientation lock.
// The frame loop paces windowed (and real-time headless) frames to the target; the desktop has no
// orientation to lock, so the request is only remembered (a phone build forwards it).
#pragma once

namespace engine {

enum class ScreenOrientation { Any, Portrait, Landscape };

class Display {
 public:
  void SetTargetFrameRate(int framesPerSecond) {
    targetFrameRate_ = framesPerSecond > 0 ? framesPerSecond : 60;
  }
  int TargetFrameRate() const { return targetFrameRate_; }
  void LockOrientation(ScreenOrientation orientation) { orientation_ = orientation; }
  ScreenOrientation Orientation() const { return orientation_; }

 private:
  int targetFrameRate_ = 60;
  ScreenOrientation orientation_ = ScreenOrientation::Any;
};

}  // namespace engine
