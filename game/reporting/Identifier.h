// The device identifiers of the access report: the platform's device identifier, the
// advertising identifier of this run with the tracking permission, and the custom user
// identifier made once per installation.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "engine/core/Component.h"
#include "engine/di/Required.h"
#include "game/reporting/Callbacks.h"
#include "game/reporting/ReportingSetup.h"

namespace Tavilo {

class Identifier : public engine::Component {
 public:
  static constexpr const char* Idcu = "PREF_IDCU";
  static constexpr const char* trackingEnabled = "PREF_TRACKING_ENABLED";

  // Takes the reporting context bound in the scene's container. Made by the package's root only.
  void Inject(engine::Container& container) override;

  // Invoked once the advertising-identifier answer has been handled.
  Callbacks onIdentifierReady;

  bool IsIdentifierReady() const { return isIdentifierReady; }
  std::string ForVendor() const;
  // "" until the answer and when there is none.
  std::string ForAdvertising() const { return forAdvertising.value_or(""); }
  // 32 lower-case hex digits, made and stored on the first read of an installation.
  std::string CustomUser();
  // Allowed unless 0 is stored.
  bool TrackingEnabled() const;
  void TrackingEnabled(bool value);

 protected:
  void OnStart() override;

 private:
  static std::string HashMd5(std::string_view strToEncrypt);
  void RequestAdvertisingIDCallback(std::string advertisingId, bool trackingEnabled,
                                    std::string errorMsg);

  engine::Required<const ReportingContext> context_;
  bool isIdentifierReady = false;
  std::optional<std::string> forAdvertising;
};

}  // namespace Tavilo
