// The device's unique identifier as this platform reports it to outside services: stable for
// one device and application, and never the machine's own identifier.
#pragma once

#include <string>

namespace platform {

class DeviceIdentifier {
 public:
  virtual ~DeviceIdentifier() = default;
  // The same text on every call and every run on this device; "" when the platform has none.
  virtual std::string UniqueIdentifier() const = 0;
};

}  // namespace platform
