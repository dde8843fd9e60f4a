// The desktop stand-in for the haptic-feedback service and the platform vibration: it records
// every request and shows it to an observer (the app writes haptic lines of its trace there) and
// to any listeners beside it (the developer overlay).
#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/haptics/DeviceVibrator.h"
#include "platform/haptics/HapticFeedback.h"

namespace platform {

enum class HapticOutcome {
  Played,    // as asked
  FellBack,  // the type is not available here: a plain vibration instead, as allowed
  Dropped,   // the type is not available here and no fallback was allowed
};

struct HapticRequest {
  // "Default" (the platform's own vibration), "Vibrate" (the service's plain vibration) or the
  // name of a haptic type ("MediumImpact").
  std::string_view kind;
  bool typed = false;
  HapticType type = HapticType::Selection;  // when typed
  bool allowFallback = false;               // when typed
  HapticOutcome outcome = HapticOutcome::Played;
};

struct DesktopHapticsConfig {
  // Types this pretend device cannot play (to try the no-fallback rule).
  std::vector<HapticType> unsupportedTypes;
};

class DesktopHaptics final : public HapticFeedback {
 public:
  static constexpr size_t kMaxRecorded = 1024;
  using Observer = std::function<void(const HapticRequest&)>;

  explicit DesktopHaptics(DesktopHapticsConfig config = {});

  DesktopHaptics(const DesktopHaptics&) = delete;
  DesktopHaptics& operator=(const DesktopHaptics&) = delete;

  void PrepareEngine() override;
  void ReleaseEngine() override;
  void Vibrate() override;
  void Play(HapticType type, bool allowFallback) override;

  // The platform's own vibration, recorded in the same list as "Default".
  DeviceVibrator& Vibrator() { return vibrator_; }

  // Called for every request, after it is recorded; empty to stop observing.
  void SetObserver(Observer observer) { observer_ = std::move(observer); }
  // More observers beside that one, called after it in the order they were added; the id
  // removes the listener again. A listener may not add or remove listeners.
  int AddListener(Observer listener);
  void RemoveListener(int id);

  const std::deque<HapticRequest>& Requests() const { return requests_; }
  size_t TotalRequests() const { return total_; }
  bool IsEnginePrepared() const { return prepared_; }
  int PrepareCount() const { return prepareCount_; }
  int ReleaseCount() const { return releaseCount_; }
  bool Supports(HapticType type) const;

 private:
  class PlatformVibrator final : public DeviceVibrator {
   public:
    explicit PlatformVibrator(DesktopHaptics& owner) : owner_(owner) {}
    void Vibrate() override;

   private:
    DesktopHaptics& owner_;
  };

  void Record(HapticRequest request);

  DesktopHapticsConfig config_;
  PlatformVibrator vibrator_{*this};
  Observer observer_;
  std::vector<std::pair<int, Observer>> listeners_;
  int nextListenerId_ = 1;
  std::deque<HapticRequest> requests_;
  size_t total_ = 0;
  bool prepared_ = false;
  int prepareCount_ = 0;
  int releaseCount_ = 0;
};

}  // namespace platform
