/*
 * Turns each vibration call into a HapticRequest and passes it through Record, which counts it,
 * stores it and then tells the observer and the listeners. The service and the platform vibrator
 * share this path, so their requests stay in one order. Preparing or releasing the engine changes
 * only a flag and counters, and playing does not depend on it.
 */
#include "platform/haptics/DesktopHaptics.h"

#include <algorithm>

namespace platform {

DesktopHaptics::DesktopHaptics(DesktopHapticsConfig config) : config_(std::move(config)) {}

void DesktopHaptics::PrepareEngine() {
  prepared_ = true;
  ++prepareCount_;
}

void DesktopHaptics::ReleaseEngine() {
  prepared_ = false;
  ++releaseCount_;
}

bool DesktopHaptics::Supports(HapticType type) const {
  const auto& off = config_.unsupportedTypes;
  return std::find(off.begin(), off.end(), type) == off.end();
}

void DesktopHaptics::Vibrate() {
  Record({.kind = "Vibrate"});
}

void DesktopHaptics::Play(HapticType type, bool allowFallback) {
  HapticOutcome outcome = HapticOutcome::Played;
  // With HeavyImpact listed as unsupported, Play(HeavyImpact, true) records FellBack and
  // Play(HeavyImpact, false) records Dropped; both still reach the observers.
  if (!Supports(type)) outcome = allowFallback ? HapticOutcome::FellBack : HapticOutcome::Dropped;
  Record({.kind = ToString(type),
          .typed = true,
          .type = type,
          .allowFallback = allowFallback,
          .outcome = outcome});
}

void DesktopHaptics::PlatformVibrator::Vibrate() {
  owner_.Record({.kind = "Default"});
}

void DesktopHaptics::Record(HapticRequest request) {
  ++total_;
  requests_.push_back(request);
  // The oldest entry goes first: after 1025 requests the list holds 1024, while `total_` says
  // 1025.
  if (requests_.size() > kMaxRecorded) requests_.pop_front();
  if (observer_) observer_(request);
  for (const auto& [id, listener] : listeners_) listener(request);
}

int DesktopHaptics::AddListener(Observer listener) {
  listeners_.emplace_back(nextListenerId_, std::move(listener));
  // Returns the id just stored, then advances, so ids start at 1 and a removed one is not handed
  // out again.
  return nextListenerId_++;
}

void DesktopHaptics::RemoveListener(int id) {
  std::erase_if(listeners_, [id](const auto& entry) { return entry.first == id; });
}

}  // namespace platform
