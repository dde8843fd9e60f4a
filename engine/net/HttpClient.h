// Non-blocking HTTP requests, stepped by the frame loop: Poll() does the pending network work
// without waiting and runs the completion callbacks on its caller's thread. The desktop build
// carries them on libcurl's multi interface (HttpClient.cpp), the browser build on the page's
// fetch (HttpClientWeb.cpp), under the same rules.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace engine {

struct HttpResponse {
  bool transportOk = false;  // false: no complete HTTP answer (refused, timed out, too big...)
  std::string error;         // why the transport failed; empty when transportOk
  long status = 0;           // HTTP status when an answer arrived (404 still has transportOk)
  std::string body;          // empty when the transport failed
};

struct HttpOptions {
  std::chrono::milliseconds connectTimeout{10'000};
  std::chrono::milliseconds totalTimeout{30'000};
  // A transfer slower than lowSpeedBytesPerSecond for lowSpeedTime is aborted, so a server
  // trickling bytes cannot hold a request until totalTimeout. libcurl counts whole seconds.
  long lowSpeedBytesPerSecond = 16;
  std::chrono::seconds lowSpeedTime{15};
  // Bodies beyond this size abort the transfer rather than being stored.
  std::size_t maxBodyBytes = 1 << 20;
};

using HttpRequestId = std::uint64_t;  // 0 is never a valid id
using HttpCallback = std::function<void(const HttpResponse&)>;
using FormFields = std::vector<std::pair<std::string, std::string>>;

// Owns every transfer it starts; destroying it aborts them without calling their callbacks.
// Certificates and host names are verified; only http and https are allowed; redirects are not
// followed. Plain http only connects to this machine's loopback (checked on each address
// connected, so no name or proxy leads it elsewhere) and never through a proxy; https to a
// loopback host skips proxies too. Callbacks run inside Poll() and may start or cancel requests (a
// Poll() made from a callback does nothing). Not thread-safe: one thread (the main loop) uses it.
class HttpClient {
 public:
  HttpClient();
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;
  ~HttpClient();

  // Both back ends start every request through Start; these only shape its body.
  HttpRequestId Get(const std::string& url, HttpCallback callback,
                    const HttpOptions& options = {}) {
    return Start(url, nullptr, std::move(callback), options);
  }
  // POSTs the fields as application/x-www-form-urlencoded, in the given order.
  HttpRequestId PostForm(const std::string& url, const FormFields& fields, HttpCallback callback,
                         const HttpOptions& options = {}) {
    const std::string body = EncodeForm(fields);
    return Start(url, &body, std::move(callback), options);
  }
  // Aborts the request; its callback is never called. False when the id is not pending.
  bool Cancel(HttpRequestId id);

  // Once per frame: never waits.
  void Poll();
  std::size_t PendingCount() const { return requests_.size() + failedToStart_.size(); }

  // Polls, waiting for socket activity between rounds, until nothing is pending or `limit` has
  // passed; true when idle. Blocks, so it is for tests and shutdown, never for the frame loop.
  bool PollUntilIdle(std::chrono::milliseconds limit);

  // "name=value&..." with both sides percent-encoded (a space is "%20").
  static std::string EncodeForm(const FormFields& fields);

 private:
  struct Request;
  struct Transport;  // the back end's shared state (libcurl's multi handle)

  HttpRequestId Start(const std::string& url, const std::string* postBody, HttpCallback callback,
                      const HttpOptions& options);

  std::unique_ptr<Transport> transport_;
  HttpRequestId nextId_ = 1;
  std::map<HttpRequestId, std::unique_ptr<Request>> requests_;
  // Requests that could not even start; answered at the next Poll() so callers see one path.
  std::vector<std::unique_ptr<Request>> failedToStart_;
  // Finished requests whose callbacks Poll() is running; Cancel() may still drop them.
  std::vector<std::unique_ptr<Request>> dispatching_;
  bool polling_ = false;
};

}  // namespace engine
