// Turns the game's haptic requests into requests of the device's haptic-feedback service. The
// game reaches it only through the service hub, which drops everything while vibration is off.
#pragma once

#include <string_view>

#include "engine/core/Component.h"
#include "platform/haptics/HapticFeedback.h"

namespace platform {
class DeviceVibrator;
}  // namespace platform

namespace game {

// Without a haptic service bound (a device without haptics) every trigger does nothing.
class VibrationsHandler : public engine::Component {
 public:
  void Inject(engine::Container& container) override;

  // The platform's own plain vibration, not through the haptic service.
  virtual void TriggerDefault();
  // The haptic service's plain vibration.
  virtual void TriggerVibrate();
  // Typed haptics; none falls back to a plain vibration where the device lacks the type.
  virtual void TriggerSelection();
  virtual void TriggerSuccess();
  virtual void TriggerWarning();
  virtual void TriggerFailure();
  virtual void TriggerLightImpact();
  virtual void TriggerMediumImpact();
  virtual void TriggerHeavyImpact();

 protected:
  // The haptic engine is kept ready while the component is enabled: prepared when it is created
  // (and again should it be re-enabled), released when it is disabled.
  void OnEnable() override;
  void OnDisable() override;

  // A typed request, without fallback.
  void Play(platform::HapticType type);

  // Optional, checked at each use: without them the triggers do nothing.
  platform::HapticFeedback* _hapticFeedback = nullptr;
  platform::DeviceVibrator* _deviceVibrator = nullptr;
};

}  // namespace game
