/*
 * Judges an address by its text alone, in a fixed order: length, forbidden bytes, scheme, then
 * host. The first test that fails gives the reason; port, path and query are not examined further.
 */
#include "platform/browser/BrowserOpener.h"

#include <algorithm>
#include <cctype>

namespace platform {

namespace {

constexpr size_t kMaxUrlLength = 2048;

// Only the text is lowered, so `prefix` must be given in lower case.
bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() &&
         std::equal(prefix.begin(), prefix.end(), text.begin(), [](char lower, char c) {
           return std::tolower(static_cast<unsigned char>(c)) == lower;
         });
}

}  // namespace

UrlVerdict CheckBrowserUrl(std::string_view url) {
  if (url.size() > kMaxUrlLength) return {false, "the address is longer than 2048 characters"};
  for (char c : url) {
    // Where char is signed, bytes from 0x80 up are negative and would pass for control characters
    // without this cast.
    const auto byte = static_cast<unsigned char>(c);
    if (byte <= 0x20 || byte == 0x7f)
      return {false, "the address holds a space or a control character"};
  }
  std::string_view rest;
  if (StartsWithNoCase(url, "https://")) {
    rest = url.substr(8);
  } else if (StartsWithNoCase(url, "http://")) {
    rest = url.substr(7);
  } else {
    return {false, "only http and https addresses are opened"};
  }
  const size_t hostEnd = rest.find_first_of("/?#");
  const std::string_view authority = rest.substr(0, hostEnd);
  // The part after a user name, if any, is the host.
  const size_t at = authority.rfind('@');
  const std::string_view host = at == std::string_view::npos ? authority : authority.substr(at + 1);
  if (host.empty() || host.front() == ':') return {false, "the address names no host"};
  return {true, ""};
}

}  // namespace platform
