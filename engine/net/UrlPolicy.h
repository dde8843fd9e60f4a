// The check for server addresses that come from settings: https anywhere (certificates are
// verified), plain http only to this machine's loopback, so no one on the way can read or change
// the traffic.
#pragma once

#include <string>
#include <string_view>

namespace engine {

struct UrlCheck {
  bool allowed = false;
  std::string reason;  // why it was refused; empty when allowed
};

// Allowed: "https://<any host>..."; "http://" with host localhost, 127.0.0.0/8 or [::1].
UrlCheck CheckServerUrl(std::string_view url);

}  // namespace engine
