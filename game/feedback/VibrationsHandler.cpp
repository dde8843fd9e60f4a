/*
 * Forwards each trigger to one of two optional services looked up at injection: the plain default
 * goes to the device vibrator, everything else to the haptic service. The seven typed triggers all
 * pass through Play, which holds their null check and withholds the fallback.
 */
#include "game/feedback/VibrationsHandler.h"

#include "engine/di/Container.h"
#include "platform/haptics/DeviceVibrator.h"
#include "platform/haptics/HapticFeedback.h"

namespace game {

namespace {
constexpr bool kAllowFallback = false;
}  // namespace

void VibrationsHandler::Inject(engine::Container& container) {
  // Each pointer is tested by itself before use, so one service may be bound without the other:
  // with only the vibrator bound, TriggerDefault still works while the rest do nothing.
  _hapticFeedback = container.TryResolve<platform::HapticFeedback>();
  _deviceVibrator = container.TryResolve<platform::DeviceVibrator>();
}

void VibrationsHandler::OnEnable() {
  if (_hapticFeedback) _hapticFeedback->PrepareEngine();
}

void VibrationsHandler::OnDisable() {
  if (_hapticFeedback) _hapticFeedback->ReleaseEngine();
}

void VibrationsHandler::TriggerDefault() {
  if (_deviceVibrator) _deviceVibrator->Vibrate();
}

void VibrationsHandler::TriggerVibrate() {
  if (_hapticFeedback) _hapticFeedback->Vibrate();
}

void VibrationsHandler::Play(platform::HapticType type) {
  if (_hapticFeedback) _hapticFeedback->Play(type, kAllowFallback);
}

void VibrationsHandler::TriggerSelection() {
  Play(platform::HapticType::Selection);
}
void VibrationsHandler::TriggerSuccess() {
  Play(platform::HapticType::Success);
}
void VibrationsHandler::TriggerWarning() {
  Play(platform::HapticType::Warning);
}
void VibrationsHandler::TriggerFailure() {
  Play(platform::HapticType::Failure);
}
void VibrationsHandler::TriggerLightImpact() {
  Play(platform::HapticType::LightImpact);
}
void VibrationsHandler::TriggerMediumImpact() {
  Play(platform::HapticType::MediumImpact);
}
void VibrationsHandler::TriggerHeavyImpact() {
  Play(platform::HapticType::HeavyImpact);
}

}  // namespace game
