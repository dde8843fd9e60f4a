/*
 * Checks how a region code is cut out of a POSIX locale name and which environment variable
 * supplies that name. The environment is a map passed in as a lookup function, so the variables of
 * the test process play no part.
 */
#include "platform/identity/DesktopLocale.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {

using platform::DesktopLocale;

TEST(DesktopLocaleTest, RegionOfALocaleName) {
  // The first six rows have a region: it follows the underscore, stops at a dot or at sign and
  // comes back in upper case, so fr_ca.utf8 gives CA. Two letters or three digits qualify, while
  // en_GBR, en_G1 and en_12 do not. The last row puts the two bytes of a non-ASCII letter after
  // the G.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"en_GB.UTF-8", "GB"},
      {"de_DE", "DE"},
      {"fr_ca.utf8", "CA"},
      {"sr_RS@latin", "RS"},
      {"ca_ES.UTF-8@valencia", "ES"},
      {"es_419.UTF-8", "419"},
      {"en", ""},
      {"C", ""},
      {"C.UTF-8", ""},
      {"POSIX", ""},
      {"", ""},
      {"en_", ""},
      {"en_G", ""},
      {"en_GBR", ""},
      {"en_G1", ""},
      {"en_12", ""},
      {"en_G\xC3\x9F", ""},
  };
  for (const auto& [locale, region] : cases) {
    EXPECT_EQ(DesktopLocale::RegionOf(locale), region) << '"' << locale << '"';
  }
}

TEST(DesktopLocaleTest, TheFirstSetVariableDecidesInPosixOrder) {
  struct Case {
    std::map<std::string, std::string> environment;
    std::string region;
  };
  const std::vector<Case> cases = {
      {{{"LC_ALL", "fr_FR.UTF-8"}, {"LC_MESSAGES", "de_DE"}, {"LANG", "en_GB.UTF-8"}}, "FR"},
      {{{"LC_MESSAGES", "de_DE"}, {"LANG", "en_GB.UTF-8"}}, "DE"},
      {{{"LANG", "en_GB.UTF-8"}}, "GB"},
      // Empty counts as unset.
      {{{"LC_ALL", ""}, {"LC_MESSAGES", ""}, {"LANG", "pt_BR"}}, "BR"},
      // A set locale without a region overrides the later variables, as it does for the C
      // library.
      {{{"LC_ALL", "C"}, {"LANG", "en_GB.UTF-8"}}, ""},
      // The other categories do not name the user's language.
      {{{"LC_TIME", "ja_JP"}, {"LC_CTYPE", "ko_KR"}}, ""},
      {{}, ""},
  };
  for (const Case& c : cases) {
    // An absent name gives no value and a name set to nothing gives empty text, so both forms of
    // unset are exercised.
    DesktopLocale locale([&c](const char* name) -> std::optional<std::string> {
      auto it = c.environment.find(name);
      if (it == c.environment.end()) return std::nullopt;
      return it->second;
    });
    EXPECT_EQ(locale.RegionCode(), c.region) << "expected \"" << c.region << '"';
  }
}

}  // namespace
