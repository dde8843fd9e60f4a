// The platform's own plain vibration, apart from the haptic-feedback service (on a phone: the
// system's default vibration call).
#pragma once

namespace platform {

class DeviceVibrator {
 public:
  virtual ~DeviceVibrator() = default;
  virtual void Vibrate() = 0;
};

}  // namespace platform
