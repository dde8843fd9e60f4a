// The advertising-identifier request of the platform, and its desktop form, which has no
// advertising identifier and refuses the request at once.
#pragma once

#include <functional>
#include <string>

namespace platform {

class AdvertisingIdentifier {
 public:
  // Runs on the main thread; errorMsg is "" on success.
  using Callback =
      std::function<void(std::string advertisingId, bool trackingEnabled, std::string errorMsg)>;

  virtual ~AdvertisingIdentifier() = default;
  // Starts the request; false at once (and the callback is never called) when the platform does
  // not offer advertising identifiers.
  virtual bool RequestAdvertisingIdentifierAsync(Callback callback) = 0;
};

// A desktop has no advertising identifier.
class DesktopAdvertisingIdentifier : public AdvertisingIdentifier {
 public:
  bool RequestAdvertisingIdentifierAsync(Callback) override { return false; }
};

}  // namespace platform
