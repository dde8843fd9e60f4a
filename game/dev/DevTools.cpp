/*
 * Measures frame times, restarts play at a chosen stage, scales the scene clock and logs haptic
 * requests. Frame times live in two queues, one bounded by count for the plot and one by duration
 * for the average. The game's managers are looked up once in the constructor and may be null, so
 * the stage methods test them first.
 */
#include "game/dev/DevTools.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Scene.h"
#include "engine/di/Container.h"
#include "game/hub/DataManager.h"
#include "game/hub/GameManager.h"
#include "game/stages/StageManager.h"
#include "platform/haptics/DesktopHaptics.h"

namespace game {

void FrameTimeStats::Add(double seconds) {
  // Negated so that NaN becomes 0 as well; a single NaN would spoil the running sum for good.
  if (!(seconds > 0)) seconds = 0;
  ++total_;
  history_.push_back(seconds);
  if (history_.size() > kHistory) history_.pop_front();
  lastSecond_.push_back(seconds);
  lastSecondSum_ += seconds;
  // The oldest frame leaves once the frames after it fill a second on their own.
  while (lastSecond_.size() > 1 && lastSecondSum_ - lastSecond_.front() >= 1.0) {
    // Frames of 0.5, 0.4 and 0.7 s sum to 1.6: the first leaves since 1.1 remains, the second
    // stays since only 0.7 would. The average is then 0.55 s.
    lastSecondSum_ -= lastSecond_.front();
    lastSecond_.pop_front();
  }
}

double FrameTimeStats::AverageOverLastSecond() const {
  if (lastSecond_.empty()) return 0;
  return lastSecondSum_ / static_cast<double>(lastSecond_.size());
}

double FrameTimeStats::FramesPerSecond() const {
  const double average = AverageOverLastSecond();
  return average > 0 ? 1.0 / average : 0;
}

std::vector<float> FrameTimeStats::HistoryMilliseconds() const {
  std::vector<float> values;
  values.reserve(history_.size());
  for (double seconds : history_) values.push_back(static_cast<float>(seconds * 1000.0));
  return values;
}

DevTools::DevTools(engine::Scene& scene, engine::Container& container,
                   platform::DesktopHaptics* haptics)
    : scene_(scene),
      stages_(container.TryResolve<StageManager>()),
      data_(container.TryResolve<DataManager>()),
      gameManager_(container.TryResolve<GameManager>()),
      haptics_(haptics) {
  if (!haptics_) return;
  // The callback captures this object, so the id is kept for the destructor to remove it.
  hapticListener_ = haptics_->AddListener([this](const platform::HapticRequest& request) {
    hapticLog_.push_front({std::string(request.kind), scene_.Time().time});
    if (hapticLog_.size() > kHapticLogSize) hapticLog_.pop_back();
  });
}

DevTools::~DevTools() {
  if (haptics_) haptics_->RemoveListener(hapticListener_);
}

bool DevTools::GoToStage(int stage) {
  if (!stages_) return false;
  stage = std::max(stage, 0);
  engine::ReactiveInt& control = stages_->CustomStage();
  if (stage != control.Value()) {
    control.Set(stage);
  } else if (data_ && gameManager_) {
    // The stage number is stored before the lobby is announced, so listeners to that change find
    // the new number.
    data_->CurrentStage(stage);
    gameManager_->gameStateSubject.Emit(GameStates::Lobby);
  }
  return true;
}

int DevTools::OverrideStage() const {
  return stages_ ? stages_->CustomStage().Value() : 0;
}

void DevTools::SetTimeScale(float scale) {
  // Clamping would let NaN through, since every comparison with it is false.
  if (std::isnan(scale)) scale = 1;
  scene_.GetClock().SetTimeScale(std::clamp(scale, 0.0f, kMaxTimeScale));
}

float DevTools::TimeScale() const {
  return scene_.GetClock().GetTimeScale();
}

}  // namespace game
