// The browser build reads addresses with the page's own URL parser, the one its fetch uses.
#include "engine/net/UrlParts.h"

#include <emscripten.h>

#include <cstdlib>

namespace engine {

namespace {

// "scheme\nhost" in memory the caller frees, or null when the parser refuses the text.
// clang-format off
EM_JS(char*, ParseWithPageUrl, (const char* text), {
  let url;
  try {
    url = new URL(UTF8ToString(text));
  } catch (error) {
    return 0;
  }
  // The protocol always ends in its ":".
  const parts = url.protocol.slice(0, -1) + "\n" + url.hostname;
  const size = lengthBytesUTF8(parts) + 1;
  const out = _malloc(size);
  stringToUTF8(parts, out, size);
  return out;
});
// clang-format on

}  // namespace

std::optional<UrlParts> ParseUrl(std::string_view url) {
  const std::string text(url);
  char* parts = ParseWithPageUrl(text.c_str());
  if (!parts) return std::nullopt;
  const std::string joined(parts);
  std::free(parts);
  const std::size_t newline = joined.find('\n');
  return UrlParts{joined.substr(0, newline), joined.substr(newline + 1)};
}

}  // namespace engine
