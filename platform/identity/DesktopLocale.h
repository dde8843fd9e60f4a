// The desktop locale service: the region part of the locale environment (LC_ALL, then
// LC_MESSAGES, then LANG, the order POSIX gives for the user's language), e.g. "GB" from
// "en_GB.UTF-8".
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/identity/Locale.h"

namespace platform {

class DesktopLocale : public LocaleService {
 public:
  // Reads one environment variable; nullopt when it is not set.
  using Environment = std::function<std::optional<std::string>(const char* name)>;

  explicit DesktopLocale(Environment environment = ProcessEnvironment);

  // The first of the three variables that is set and not empty decides, as in POSIX: a locale
  // without a region there ("C", "POSIX", "en") gives "", not a look at the next variable.
  std::string RegionCode() const override;

  // "en_GB.UTF-8@euro" -> "GB", "es_419" -> "419"; "" for anything without a well-formed
  // region (two letters or three digits).
  static std::string RegionOf(std::string_view locale);
  static std::optional<std::string> ProcessEnvironment(const char* name);

 private:
  Environment environment_;
};

}  // namespace platform
