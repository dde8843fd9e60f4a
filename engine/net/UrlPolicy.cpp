#include "engine/net/UrlPolicy.h"

#include <arpa/inet.h>
#include <curl/curl.h>
#include <netinet/in.h>

#include <algorithm>
#include <cctype>
#include <cstring>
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

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

bool IsLoopbackHost(const std::string& host) {
  if (host == "localhost") return true;
  in_addr v4{};
  if (inet_pton(AF_INET, host.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
  if (host.size() > 2 && host.front() == '[' && host.back() == ']') {
    in6_addr v6{};
    const std::string inner = host.substr(1, host.size() - 2);
    return inet_pton(AF_INET6, inner.c_str(), &v6) == 1 &&
           std::memcmp(&v6, &in6addr_loopback, sizeof v6) == 0;
  }
  return false;
}

}  // namespace

UrlCheck CheckServerUrl(std::string_view url) {
  const std::string text(url);
  if (text.empty()) return {false, "no address given"};
  std::unique_ptr<CURLU, UrlFree> parsed(curl_url());
  if (!parsed) return {false, "cannot parse addresses (out of memory)"};
  if (curl_url_set(parsed.get(), CURLUPART_URL, text.c_str(), 0) != CURLUE_OK) {
    return {false, "\"" + text + "\" is not a valid absolute address"};
  }
  const std::string scheme = Lower(Part(parsed.get(), CURLUPART_SCHEME));
  const std::string host = Lower(Part(parsed.get(), CURLUPART_HOST));
  if (host.empty()) return {false, "\"" + text + "\" names no host"};
  if (scheme == "https") return {true, {}};
  if (scheme != "http") return {false, "scheme \"" + scheme + "\" is not allowed, use https"};
  if (IsLoopbackHost(host)) return {true, {}};
  return {false,
          "plain http is only allowed to this machine (127.0.0.1, localhost, [::1]); use "
          "https for \"" +
              host + "\""};
}

}  // namespace engine
