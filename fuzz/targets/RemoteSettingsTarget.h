// Fuzz target: the body of the remote-settings answer, served as a 200 by a loopback listener on
// 127.0.0.1 and fetched through the real service and HTTP client. Whatever the body, the
// completion comes once, and the values held are exactly what an independent reading of the
// body allows: all of its schema keys when each has its type, none otherwise.
#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <limits>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Json.h"
#include "engine/net/HttpClient.h"
#include "fuzz/targets/FuzzCheck.h"
#include "platform/remote/HttpRemoteSettings.h"

namespace fuzz {

// Accepts on the caller's thread, between polls of the client: no thread, no waiting on a
// peer that is not there.
class LoopbackListener {
 public:
  LoopbackListener() {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        ::listen(fd_, 16) != 0 ||
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
      std::abort();
    url_ = "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/settings";
  }
  ~LoopbackListener() { ::close(fd_); }
  LoopbackListener(const LoopbackListener&) = delete;
  LoopbackListener& operator=(const LoopbackListener&) = delete;

  const std::string& Url() const { return url_; }

  // Serves one request with `answer`, polling `http` while it waits; false after `limit`.
  bool ServeOne(engine::HttpClient& http, const std::string& answer,
                std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    int peer = -1;
    std::string request;
    while (std::chrono::steady_clock::now() < end) {
      http.Poll();
      if (peer < 0) peer = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
      if (peer >= 0) {
        char chunk[4096];
        const ssize_t n = ::recv(peer, chunk, sizeof chunk, 0);
        if (n > 0) request.append(chunk, static_cast<size_t>(n));
        if (request.find("\r\n\r\n") != std::string::npos) break;
      }
      pollfd waiting{peer >= 0 ? peer : fd_, POLLIN, 0};
      ::poll(&waiting, 1, 1);
    }
    if (peer < 0) return false;
    const int blocking = ::fcntl(peer, F_GETFL) & ~O_NONBLOCK;
    ::fcntl(peer, F_SETFL, blocking);
    bool sent = true;
    for (size_t done = 0; done < answer.size() && sent;) {
      const ssize_t n = ::send(peer, answer.data() + done, answer.size() - done, MSG_NOSIGNAL);
      sent = n > 0;
      if (sent) done += static_cast<size_t>(n);
    }
    ::shutdown(peer, SHUT_WR);
    ::close(peer);
    return sent;
  }

 private:
  int fd_ = -1;
  std::string url_;
};

// What the service must make of a body, read here without its code.
struct ExpectedSettings {
  bool accepted = false;
  bool hasUserKey = false;
  std::string userKey;
  bool hasInterval = false;
  std::int32_t interval = 0;
};

// How deep arrays and objects nest in `json` (a number or a string is 0), without recursion.
inline size_t NestingDepth(const nlohmann::json& json) {
  size_t deepest = 0;
  std::vector<std::pair<const nlohmann::json*, size_t>> open = {{&json, 0}};
  while (!open.empty()) {
    const auto [value, above] = open.back();
    open.pop_back();
    if (!value->is_structured()) continue;
    deepest = std::max(deepest, above + 1);
    for (const nlohmann::json& member : *value) open.emplace_back(&member, above + 1);
  }
  return deepest;
}

inline ExpectedSettings ExpectedFrom(std::string_view body) {
  ExpectedSettings expected;
  const nlohmann::json json = nlohmann::json::parse(body, nullptr, false);
  if (json.is_discarded() || !json.is_object()) return expected;
  // The game reads no JSON nested deeper than its data files may be.
  if (NestingDepth(json) > engine::kMaxJsonDepth) return expected;
  if (auto it = json.find("UserKey"); it != json.end()) {
    if (!it->is_string()) return expected;
    expected.hasUserKey = true;
    expected.userKey = it->get<std::string>();
  }
  if (auto it = json.find("InterstitialInterval"); it != json.end()) {
    if (!it->is_number_integer()) return expected;  // unsigned numbers are integers too
    if (it->is_number_unsigned()) {
      if (it->get<std::uint64_t>() > std::numeric_limits<std::int32_t>::max()) return expected;
    } else {
      const auto value = it->get<std::int64_t>();
      if (value < std::numeric_limits<std::int32_t>::min() ||
          value > std::numeric_limits<std::int32_t>::max())
        return expected;
    }
    expected.hasInterval = true;
    expected.interval = static_cast<std::int32_t>(it->get<std::int64_t>());
  }
  expected.accepted = true;
  return expected;
}

inline int RemoteSettingsOneInput(const uint8_t* data, size_t size) {
  static LoopbackListener listener;
  static engine::HttpClient http;
  const std::string body(AsText(data, size));

  platform::HttpRemoteSettings settings(
      http, listener.Url(),
      platform::RemoteSchema{{"UserKey", platform::RemoteValueType::String},
                             {"InterstitialInterval", platform::RemoteValueType::Int32}});
  int completions = 0, code = -1;
  bool updated = false;
  settings.AddCompletionHandler([&](bool wasUpdated, bool, int response) {
    ++completions;
    updated = wasUpdated;
    code = response;
  });
  settings.Fetch();
  const std::string answer =
      "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
      std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
  Check(listener.ServeOne(http, answer, std::chrono::seconds(5)), "the fetch reaches the server");
  Check(http.PollUntilIdle(std::chrono::seconds(5)), "the fetch finishes");
  Check(completions == 1, "one completion per fetch");

  const ExpectedSettings expected = ExpectedFrom(body);
  if (!expected.accepted) {
    Check(code == platform::HttpRemoteSettings::kBadBodyResponse && !updated,
          "a bad body is reported as such");
    Check(!settings.HasKey("UserKey") && !settings.HasKey("InterstitialInterval"),
          "a bad body applies nothing");
    return 0;
  }
  Check(code == 200 && updated, "a good body is applied");
  Check(settings.HasKey("UserKey") == expected.hasUserKey &&
            settings.GetString("UserKey") == expected.userKey,
        "the user key is the body's");
  Check(settings.HasKey("InterstitialInterval") == expected.hasInterval &&
            settings.GetInt("InterstitialInterval") == expected.interval,
        "the interval is the body's");
  return 0;
}

}  // namespace fuzz
