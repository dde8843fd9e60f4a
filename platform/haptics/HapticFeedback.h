// The haptic-feedback service of the device: a plain vibration and the typed haptics of the
// system's feedback generator, with a haptic engine that is prepared before use and released.
#pragma once

#include <string_view>

namespace platform {

enum class HapticType {
  Selection,
  Success,
  Warning,
  Failure,
  LightImpact,
  MediumImpact,
  HeavyImpact
};

// "MediumImpact", as traces and logs name the type.
std::string_view ToString(HapticType type);

class HapticFeedback {
 public:
  virtual ~HapticFeedback() = default;

  // Readies the haptic engine for the requests to come; releasing it saves power while unused.
  virtual void PrepareEngine() = 0;
  virtual void ReleaseEngine() = 0;

  // The service's plain vibration.
  virtual void Vibrate() = 0;
  // A typed haptic. Where the device cannot play `type`, it does a plain vibration instead only
  // when `allowFallback` is true; otherwise nothing happens.
  virtual void Play(HapticType type, bool allowFallback) = 0;
};

}  // namespace platform
