/*
 * Splits an address with libcurl's URL parser, copying the scheme and host into strings the caller
 * owns and freeing what the library allocated.
 */
#include "engine/net/UrlParts.h"

#include <curl/curl.h>

#include <memory>

namespace engine {

namespace {

struct UrlFree {
  void operator()(CURLU* url) const { curl_url_cleanup(url); }
};

std::string Part(CURLU* url, CURLUPart part) {
  char* text = nullptr;
  if (curl_url_get(url, part, &text, 0) != CURLUE_OK || !text) return {};
  std::string out(text);
  curl_free(text);
  return out;
}

}  // namespace

std::optional<UrlParts> ParseUrl(std::string_view url) {
  const std::string text(url);
  std::unique_ptr<CURLU, UrlFree> parsed(curl_url());
  // With flags 0 libcurl does not guess a missing scheme, so "example.com/a" yields nothing.
  if (!parsed || curl_url_set(parsed.get(), CURLUPART_URL, text.c_str(), 0) != CURLUE_OK)
    return std::nullopt;
  return UrlParts{Part(parsed.get(), CURLUPART_SCHEME), Part(parsed.get(), CURLUPART_HOST)};
}

}  // namespace engine
