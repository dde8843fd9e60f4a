// The check for server addresses that come from settings: https anywhere (certificates are
// verified), plain http only to this machine's loopback, so no one on the way can read or change
// the traffic.
#pragma once

#include <sys/socket.h>

#include <string>
#include <string_view>

namespace engine {

struct UrlCheck {
  bool allowed = false;
  std::string reason;  // why it was refused; empty when allowed
};

// Allowed: "https://<any host>..."; "http://" with host localhost, 127.0.0.0/8 or [::1].
UrlCheck CheckServerUrl(std::string_view url);

// A server given as its origin only, "https://host" or "https://host:port" (one trailing "/" is
// allowed), that a fixed path is appended to. Anything more (a path, a query, a fragment, a user
// name) or anything less (no host) is refused, so that the path appended is the path requested
// of the host written; then CheckServerUrl's rule applies.
UrlCheck CheckServerOrigin(std::string_view origin);

// Whether a URL's host text names this machine: localhost, 127.0.0.0/8 or [::1] (lower case).
bool IsLoopbackHost(std::string_view host);

// Whether a socket address is on this machine's loopback: 127.0.0.0/8, ::1, or 127.0.0.0/8
// mapped into IPv6.
bool IsLoopbackAddress(const sockaddr* address, socklen_t length);

}  // namespace engine
