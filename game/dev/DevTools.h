// The developer overlay's working parts, apart from any drawing: frame-time statistics, the
// stage override, the game's time scale and a short log of the haptic requests as they happen.
#pragma once

#include <cstddef>
#include <deque>
#include <string>
#include <vector>

namespace engine {
class Container;
class Scene;
}  // namespace engine
namespace platform {
class DesktopHaptics;
}

namespace game {

class DataManager;
class GameManager;
class StageManager;

// Real frame times: the last one, the mean over the frames that ended within the last second of
// real time, and the latest kHistory frames for a plot.
class FrameTimeStats {
 public:
  static constexpr size_t kHistory = 120;

  // One frame that took `seconds` of real time (negative counts as 0).
  void Add(double seconds);

  size_t Count() const { return total_; }
  double Last() const { return history_.empty() ? 0 : history_.back(); }
  // The newest frame always counts; an older one counts while the frames after it took less
  // than a second together. 0 before the first frame.
  double AverageOverLastSecond() const;
  // Frames per second from that average; 0 before the first frame or after frames of no time.
  double FramesPerSecond() const;
  // Frame times in milliseconds, oldest first, at most kHistory (the plot's values).
  std::vector<float> HistoryMilliseconds() const;

 private:
  std::deque<double> history_;  // the latest kHistory frames
  std::deque<double> lastSecond_;
  double lastSecondSum_ = 0;
  size_t total_ = 0;
};

struct HapticLogEntry {
  std::string kind;     // "Vibrate", "Default" or a haptic type's name
  double gameTime = 0;  // scaled seconds since the scene started, when it came
};

class DevTools {
 public:
  static constexpr size_t kHapticLogSize = 8;
  static constexpr float kMaxTimeScale = 4;

  // Finds the stage manager, the data and the game manager in the composed game's container;
  // everything is borrowed and must outlive this. Without a stage manager the override does
  // nothing; without haptics the log stays empty. Listens to the haptics until destroyed.
  DevTools(engine::Scene& scene, engine::Container& container, platform::DesktopHaptics* haptics);
  ~DevTools();
  DevTools(const DevTools&) = delete;
  DevTools& operator=(const DevTools&) = delete;

  void AddFrame(double realSeconds) { frames_.Add(realSeconds); }
  const FrameTimeStats& Frames() const { return frames_; }

  // The stage override: stores `stage` (at least 0) as the stage number and shows the lobby,
  // once, through the stage manager's own control. Asked again for the stage that control
  // already holds, it does the same itself (the control only reacts to a change), so "Go"
  // always restarts from the lobby. False when there is no stage manager.
  bool GoToStage(int stage);
  bool HasStages() const { return stages_ != nullptr; }
  // The stage last set through the override (0 before any).
  int OverrideStage() const;

  // The scene clock's scale, held within [0, kMaxTimeScale]; not a number counts as 1. The game
  // itself may change the scale later (an advert pauses play).
  void SetTimeScale(float scale);
  float TimeScale() const;

  // The latest kHapticLogSize requests, newest first.
  const std::deque<HapticLogEntry>& HapticLog() const { return hapticLog_; }

 private:
  engine::Scene& scene_;
  StageManager* stages_;
  DataManager* data_;
  GameManager* gameManager_;
  platform::DesktopHaptics* haptics_;
  int hapticListener_ = 0;
  FrameTimeStats frames_;
  std::deque<HapticLogEntry> hapticLog_;
};

}  // namespace game
