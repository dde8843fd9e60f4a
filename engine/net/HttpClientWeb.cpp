// The browser build's HTTP back end, for now without a network: every request is answered as
// failed at the next Poll(), through the same path (and with the same cancel rules) as a request
// the desktop back end could not start, so the game's callers see an ordinary failed transfer.
// The page's fetch takes this place later, with the same address rules and time-outs.
#include "engine/net/HttpClient.h"

#include <algorithm>

#include "engine/net/UrlPolicy.h"

namespace engine {

struct HttpClient::Request {
  HttpRequestId id = 0;
  HttpCallback callback;
  HttpResponse response;
};

struct HttpClient::Transport {};

HttpClient::HttpClient() : transport_(std::make_unique<Transport>()) {}

HttpClient::~HttpClient() = default;

HttpRequestId HttpClient::Get(const std::string& url, HttpCallback callback,
                              const HttpOptions& options) {
  return Start(url, nullptr, std::move(callback), options);
}

HttpRequestId HttpClient::PostForm(const std::string& url, const FormFields& fields,
                                   HttpCallback callback, const HttpOptions& options) {
  const std::string body = EncodeForm(fields);
  return Start(url, &body, std::move(callback), options);
}

HttpRequestId HttpClient::Start(const std::string& url, const std::string*, HttpCallback callback,
                                const HttpOptions&) {
  auto request = std::make_unique<Request>();
  request->id = nextId_++;
  request->callback = std::move(callback);
  const UrlCheck check = CheckServerUrl(url);
  request->response.error =
      check.allowed ? "no network in the browser build yet (" + url + ")" : check.reason;
  const HttpRequestId id = request->id;
  failedToStart_.push_back(std::move(request));
  return id;
}

bool HttpClient::Cancel(HttpRequestId id) {
  auto matches = [id](const auto& request) { return request && request->id == id; };
  if (auto it = std::find_if(failedToStart_.begin(), failedToStart_.end(), matches);
      it != failedToStart_.end()) {
    failedToStart_.erase(it);
    return true;
  }
  // Poll() is walking this list by index: clear the entry, keep the positions.
  if (auto it = std::find_if(dispatching_.begin(), dispatching_.end(), matches);
      it != dispatching_.end()) {
    it->reset();
    return true;
  }
  return false;
}

void HttpClient::Poll() {
  if (polling_) return;
  polling_ = true;
  dispatching_ = std::move(failedToStart_);
  failedToStart_.clear();
  // Indexing, because callbacks may cancel later entries of the list.
  for (std::size_t i = 0; i < dispatching_.size(); ++i) {
    std::unique_ptr<Request> request = std::move(dispatching_[i]);
    if (request && request->callback) request->callback(request->response);
  }
  dispatching_.clear();
  polling_ = false;
}

bool HttpClient::PollUntilIdle(std::chrono::milliseconds) {
  Poll();
  return PendingCount() == 0;
}

// Percent-encodes everything but the unreserved characters, as the desktop back end does.
std::string HttpClient::EncodeForm(const FormFields& fields) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out;
  auto append = [&out](const std::string& text) {
    for (const unsigned char c : text) {
      const bool alphanumeric =
          (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
      if (alphanumeric || c == '-' || c == '.' || c == '_' || c == '~') {
        out += static_cast<char>(c);
      } else {
        out += '%';
        out += kDigits[c >> 4];
        out += kDigits[c & 0x0f];
      }
    }
  };
  for (const auto& [name, value] : fields) {
    if (!out.empty()) out += '&';
    append(name);
    out += '=';
    append(value);
  }
  return out;
}

}  // namespace engine
