// The desktop device identifier: derived from the machine identifier with HMAC-SHA256 (the
// machine identifier is the key, an application constant the message), so the machine's own
// identifier never leaves the machine and other applications cannot correlate ours with theirs.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/identity/DeviceIdentifier.h"

namespace platform {

class DesktopDeviceIdentifier : public DeviceIdentifier {
 public:
  // Where the raw machine identifier comes from; nullopt when none can be read.
  using MachineIdSource = std::function<std::optional<std::string>()>;
  static constexpr std::string_view kApplicationConstant = "popfield.device-id.v1";

  // The default source reads /etc/machine-id, then /var/lib/dbus/machine-id.
  explicit DesktopDeviceIdentifier(MachineIdSource source = ReadMachineIdFile);

  // 64 lower-case hexadecimal digits; derived on first use and kept. "" (with one warning line)
  // when no machine identifier can be read.
  std::string UniqueIdentifier() const override;

  static std::optional<std::string> ReadMachineIdFile();

 private:
  MachineIdSource source_;
  mutable std::optional<std::string> derived_;
};

}  // namespace platform
