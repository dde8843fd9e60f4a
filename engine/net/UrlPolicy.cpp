/*
 * Decides whether a server address may be used. CheckServerOrigin tests the text as written, part
 * by part, then hands it to CheckServerUrl, which parses it, lowers scheme and host and applies
 * the scheme rule, asking IsLoopbackHost about plain http. IsLoopbackAddress stands apart and
 * judges the bytes of a socket address. Nothing is kept between calls, so they may come in any
 * order.
 */
#include "engine/net/UrlPolicy.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <algorithm>
#include <cctype>
#include <cstring>

#include "engine/net/UrlParts.h"

namespace engine {

namespace {

std::string Lower(std::string text) {
  // The unsigned char parameter matters: tolower is undefined for negative values other than EOF,
  // which bytes above 127 become where char is signed.
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

bool IsHostChar(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-';
}

bool IsAddressChar(char c) {
  return std::isxdigit(static_cast<unsigned char>(c)) || c == ':' || c == '.';
}

// Why `authority` is not "host" or "host:port" with a plain name, an IPv4 address or a
// bracketed IPv6 address; empty when it is.
std::string AuthorityFault(std::string_view authority) {
  std::string_view host = authority;
  std::string_view port;
  // "[::1]:8443" splits into host "[::1]" and port "8443". The brackets have to be handled first,
  // since the search for the first ':' below would cut inside the address.
  if (!authority.empty() && authority.front() == '[') {
    const size_t close = authority.find(']');
    if (close == std::string_view::npos) return "an IPv6 address needs its closing ']'";
    host = authority.substr(0, close + 1);
    const std::string_view rest = authority.substr(close + 1);
    if (!rest.empty() && rest.front() != ':') return "only a port may follow the host";
    if (!rest.empty()) port = rest.substr(1);
    // Size 2 is the empty "[]". Only the characters are tested here; whether they form an address
    // is left to the parser in CheckServerUrl.
    if (host.size() == 2 || !std::all_of(host.begin() + 1, host.end() - 1, IsAddressChar))
      return "the host is not an IPv6 address";
  } else {
    // A bare "::1" ends up with an empty host here and is refused, so IPv6 needs its brackets.
    const size_t colon = authority.find(':');
    if (colon != std::string_view::npos) {
      host = authority.substr(0, colon);
      port = authority.substr(colon + 1);
      if (port.empty()) return "a ':' needs a port after it";
    }
    if (host.empty()) return "it names no host";
    if (!std::all_of(host.begin(), host.end(), IsHostChar))
      return "the host may only hold letters, digits, '.' and '-'";
  }
  // Longer than the host means a ':' was written, so "[::1]:" arrives here with an empty port and
  // is refused.
  if (authority.size() > host.size()) {
    if (port.empty() || port.size() > 5 || !std::all_of(port.begin(), port.end(), [](char c) {
          return std::isdigit(static_cast<unsigned char>(c));
        }))
      return "the port must be a number from 1 to 65535";
    // At most five digits get this far, so stoi sees no more than 99999 and cannot throw.
    const int number = std::stoi(std::string(port));
    if (number < 1 || number > 65535) return "the port must be a number from 1 to 65535";
  }
  return {};
}

}  // namespace

UrlCheck CheckServerUrl(std::string_view url) {
  const std::string text(url);
  if (text.empty()) return {false, "no address given"};
  const std::optional<UrlParts> parsed = ParseUrl(text);
  if (!parsed) return {false, "\"" + text + "\" is not a valid absolute address"};
  const std::string scheme = Lower(parsed->scheme);
  const std::string host = Lower(parsed->host);
  if (host.empty()) return {false, "\"" + text + "\" names no host"};
  // The parser reads "https:///client" as host "client": the host must be written where the
  // address says it is.
  const size_t separator = text.find("://");
  if (separator == std::string::npos || text.find_first_of("/\\", separator + 3) == separator + 3)
    return {false, "\"" + text + "\" names no host"};
  if (scheme == "https") return {true, {}};
  if (scheme != "http") return {false, "scheme \"" + scheme + "\" is not allowed, use https"};
  if (IsLoopbackHost(host)) return {true, {}};
  return {false,
          "plain http is only allowed to this machine (127.0.0.1, localhost, [::1]); use "
          "https for \"" +
              host + "\""};
}

bool IsLoopbackHost(std::string_view hostText) {
  const std::string host(hostText);
  if (host == "localhost") return true;
  in_addr v4{};
  if (inet_pton(AF_INET, host.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
  if (host.size() > 2 && host.front() == '[' && host.back() == ']') {
    in6_addr v6{};
    const std::string inner = host.substr(1, host.size() - 2);
    // Comparing parsed bytes lets longer spellings such as "[0:0:0:0:0:0:0:1]" match as well.
    return inet_pton(AF_INET6, inner.c_str(), &v6) == 1 &&
           std::memcmp(&v6, &in6addr_loopback, sizeof v6) == 0;
  }
  return false;
}

bool IsLoopbackAddress(const sockaddr* address, socklen_t length) {
  if (!address) return false;
  // The length is checked before the cast, so a truncated address is not read past its end; it
  // falls through to false.
  if (address->sa_family == AF_INET && length >= static_cast<socklen_t>(sizeof(sockaddr_in))) {
    const auto* v4 = reinterpret_cast<const sockaddr_in*>(address);
    return (ntohl(v4->sin_addr.s_addr) >> 24) == 127;
  }
  if (address->sa_family == AF_INET6 && length >= static_cast<socklen_t>(sizeof(sockaddr_in6))) {
    const in6_addr& v6 = reinterpret_cast<const sockaddr_in6*>(address)->sin6_addr;
    if (IN6_IS_ADDR_LOOPBACK(&v6)) return true;
    // ::ffff:127.x.y.z is the IPv4 loopback reached through an IPv6 socket.
    return IN6_IS_ADDR_V4MAPPED(&v6) && v6.s6_addr[12] == 127;
  }
  return false;
}

UrlCheck CheckServerOrigin(std::string_view origin) {
  const std::string text(origin);
  const auto refuse = [&text](const std::string& why) {
    return UrlCheck{false, "\"" + text + "\" is not a server origin (" + why +
                               "); write a scheme, a host and an optional port, such as "
                               "https://reports.example.com:8443"};
  };
  if (text.empty()) return {false, "no address given"};
  const size_t separator = text.find("://");
  if (separator == std::string::npos || separator == 0) return refuse("it has no scheme");
  if (!std::all_of(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(separator),
                   [](char c) { return std::isalpha(static_cast<unsigned char>(c)); }))
    return refuse("the scheme may only hold letters");
  std::string_view authority = std::string_view(text).substr(separator + 3);
  if (!authority.empty() && authority.back() == '/') authority.remove_suffix(1);
  for (const char c : authority) {
    if (c == '/' || c == '?' || c == '#')
      return refuse("a path, a query or a fragment is not allowed");
    if (c == '@') return refuse("a user name is not allowed");
  }
  if (const std::string fault = AuthorityFault(authority); !fault.empty()) return refuse(fault);
  return CheckServerUrl(text);
}

}  // namespace engine
