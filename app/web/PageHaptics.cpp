#include "app/web/PageHaptics.h"

#include <emscripten.h>

#include <vector>

namespace app {

namespace {

// Vibrates for the given milliseconds, on and off in turn.
// clang-format off
EM_JS(void, VibratePattern, (const int* pattern, int count), {
  if (typeof navigator.vibrate != 'function') return;
  const activation = navigator.userActivation;
  if (activation && !activation.hasBeenActive) return;
  navigator.vibrate(Array.from(HEAP32.subarray(pattern >> 2, (pattern >> 2) + count)));
});
// clang-format on

// Milliseconds on, off, on... per kind: impacts are one tap of their weight, notifications a
// short rhythm, the plain vibration one longer buzz.
std::vector<int> PatternOf(const platform::HapticRequest& request) {
  using platform::HapticType;
  if (!request.typed || request.outcome == platform::HapticOutcome::FellBack) return {120};
  switch (request.type) {
    case HapticType::Selection:
      return {8};
    case HapticType::LightImpact:
      return {12};
    case HapticType::MediumImpact:
      return {20};
    case HapticType::HeavyImpact:
      return {35};
    case HapticType::Success:
      return {15, 60, 15};
    case HapticType::Warning:
      return {25, 80, 25};
    case HapticType::Failure:
      return {35, 60, 35, 60, 35};
  }
  return {20};
}

}  // namespace

void PageHaptics::Follow(platform::DesktopHaptics& haptics) {
  haptics.AddListener([](const platform::HapticRequest& request) {
    if (request.outcome == platform::HapticOutcome::Dropped) return;
    const std::vector<int> pattern = PatternOf(request);
    VibratePattern(pattern.data(), static_cast<int>(pattern.size()));
  });
}

}  // namespace app
