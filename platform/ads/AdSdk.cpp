/*
 * Checks the SDK key and the ad unit identifiers for length and character set only; whether they
 * exist is not asked. CheckAdIdentifiers goes through the settings in a fixed order and stops at
 * the first bad one, so several mistakes come to light one at a time.
 */
#include "platform/ads/AdSdk.h"

#include <algorithm>
#include <utility>

namespace platform {

namespace {

constexpr size_t kSdkKeyLength = 86;
constexpr size_t kAdUnitIdLength = 16;

bool IsKeyCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '_';
}

// Capitals are refused, so "AB" fails although it is valid hexadecimal.
bool IsLowerHex(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
}

}  // namespace

bool IsWellFormedSdkKey(std::string_view sdkKey) {
  return sdkKey.size() == kSdkKeyLength &&
         std::all_of(sdkKey.begin(), sdkKey.end(), IsKeyCharacter);
}

bool IsWellFormedAdUnitId(std::string_view adUnitId) {
  return adUnitId.size() == kAdUnitIdLength &&
         std::all_of(adUnitId.begin(), adUnitId.end(), IsLowerHex);
}

std::string CheckAdIdentifiers(const AdIdentifiers& ids) {
  // The values are not echoed: a message names the setting, whatever it holds.
  if (!IsWellFormedSdkKey(ids.sdkKey))
    return "adSdkKey: expected 86 characters of letters, digits, '-' and '_'";
  // The order here decides which bad unit is named first.
  const std::pair<const char*, const std::string*> units[] = {
      {"interstitialAdUnitId", &ids.interstitialAdUnitId},
      {"rewardAdUnitId", &ids.rewardAdUnitId},
      {"bannerAdUnitId", &ids.bannerAdUnitId}};
  for (const auto& [name, value] : units)
    if (!IsWellFormedAdUnitId(*value))
      return std::string(name) + ": expected 16 lower-case hexadecimal digits";
  return "";
}

}  // namespace platform
