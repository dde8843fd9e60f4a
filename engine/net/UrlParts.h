// The parts of an absolute address that the address rules look at, read by the same parser as
// the build's HTTP back end uses (libcurl's on the desktop, the browser's own URL parser in a
// page), so that the address checked is the address that would be requested.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace engine {

struct UrlParts {
  std::string scheme;  // as written, without "://"
  std::string host;    // as the parser gives it; an IPv6 address keeps its brackets
};

// Nothing when `url` is not an absolute address the parser accepts.
std::optional<UrlParts> ParseUrl(std::string_view url);

}  // namespace engine
