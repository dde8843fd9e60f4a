/*
 * Finds the user's region from environment variables. RegionCode() asks environment_ for each name
 * in turn and hands the first non-empty value to RegionOf(), which cuts it down to the region and
 * checks its form. Nothing is cached, so each call reads the variables anew.
 */
#include "platform/identity/DesktopLocale.h"

#include <cctype>
#include <cstdlib>
#include <utility>

namespace platform {

DesktopLocale::DesktopLocale(Environment environment) : environment_(std::move(environment)) {}

std::optional<std::string> DesktopLocale::ProcessEnvironment(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

std::string DesktopLocale::RegionOf(std::string_view locale) {
  // language[_territory][.codeset][@modifier]
  locale = locale.substr(0, locale.find('@'));
  // When the mark is absent, find() gives npos and substr() keeps the whole text.
  // "en_GB.UTF-8@euro" is "en_GB.UTF-8" here and "en_GB" afterwards.
  locale = locale.substr(0, locale.find('.'));
  const std::size_t underscore = locale.find('_');
  if (underscore == std::string_view::npos) return {};
  const std::string_view region = locale.substr(underscore + 1);
  // True for an empty region as well, so the callers below test the size first.
  const auto all = [region](int (*test)(int)) {
    for (char c : region)
      if (!test(static_cast<unsigned char>(c))) return false;
    return true;
  };
  if (region.size() == 2 && all(std::isalpha)) {
    std::string out(region);
    for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
  }
  if (region.size() == 3 && all(std::isdigit)) return std::string(region);
  return {};
}

std::string DesktopLocale::RegionCode() const {
  if (!environment_) return {};
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const std::optional<std::string> value = environment_(name);
    if (value && !value->empty()) return RegionOf(*value);
  }
  return {};
}

}  // namespace platform
