#include "game/reporting/Identifier.h"

#include <chrono>
#include <cstdint>
#include <utility>

#include "engine/core/Handle.h"
#include "engine/crypto/Digest.h"
#include "engine/di/Container.h"
#include "engine/storage/PreferenceStore.h"
#include "platform/identity/AdvertisingIdentifier.h"
#include "platform/identity/DeviceIdentifier.h"
#include "platform/identity/UtcClock.h"

namespace Tavilo {

void Identifier::Inject(engine::Container& container) {
  context_.Resolve(container);
}

std::string Identifier::ForVendor() const {
  return context_->services.device.UniqueIdentifier();
}

std::string Identifier::HashMd5(std::string_view strToEncrypt) {
  std::string hex = engine::Md5Hex(strToEncrypt);
  // Pads on the left to a fixed width: 30 digits would gain "00" in front.
  if (hex.size() < 32) hex.insert(0, 32 - hex.size(), '0');
  return hex;
}

std::string Identifier::CustomUser() {
  if (!context_->services.prefs.HasKey(Idcu)) {
    const auto sinceEpoch = context_->services.utc.Now().time_since_epoch();
    // duration_cast truncates toward zero; the 32-bit width is part of the identifier's recipe.
    const auto seconds = static_cast<std::int32_t>(
        std::chrono::duration_cast<std::chrono::seconds>(sinceEpoch).count());
    const std::string made = HashMd5(ForVendor() + std::to_string(seconds));
    // A store that cannot keep the value still gets this run a usable identifier.
    if (!context_->services.prefs.SetString(Idcu, made)) return made;
  }
  return context_->services.prefs.GetString(Idcu);
}

bool Identifier::TrackingEnabled() const {
  return context_->services.prefs.GetInt(trackingEnabled, 1) == 1;
}

void Identifier::TrackingEnabled(bool value) {
  context_->services.prefs.SetInt(trackingEnabled, value ? 1 : 0);
}

void Identifier::OnStart() {
  engine::Ref<Identifier> self(this);
  const bool requested = context_->services.advertising.RequestAdvertisingIdentifierAsync(
      [self](std::string advertisingId, bool tracking, std::string errorMsg) {
        if (Identifier* identifier = self.Get()) {
          identifier->RequestAdvertisingIDCallback(std::move(advertisingId), tracking,
                                                   std::move(errorMsg));
        }
      });
  if (!requested) RequestAdvertisingIDCallback("", false, "");
}

void Identifier::RequestAdvertisingIDCallback(std::string advertisingId, bool tracking,
                                              std::string /*errorMsg*/) {
  // A platform that answers twice must not announce readiness twice.
  const bool wasReady = isIdentifierReady;
  forAdvertising = std::move(advertisingId);
  TrackingEnabled(tracking);
  // Set before the handlers run, because they query IsIdentifierReady and may start the report at
  // once.
  isIdentifierReady = true;
  if (!wasReady && onIdentifierReady.HasHandlers()) onIdentifierReady.Invoke();
}

}  // namespace Tavilo
