#include "engine/net/HttpClient.h"

#include <arpa/inet.h>
#include <curl/curl.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <cctype>
#include <mutex>

#include "engine/net/HttpRequestLists.h"
#include "engine/net/UrlPolicy.h"

namespace engine {

namespace {

void InitCurlOnce() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

std::string UrlPart(CURLU* url, CURLUPart part) {
  char* text = nullptr;
  if (curl_url_get(url, part, &text, 0) != CURLUE_OK || !text) return {};
  std::string out(text);
  curl_free(text);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

std::string AddressText(const sockaddr* address) {
  char text[INET6_ADDRSTRLEN] = "?";
  if (address->sa_family == AF_INET) {
    inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(address)->sin_addr, text, sizeof text);
  } else if (address->sa_family == AF_INET6) {
    inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(address)->sin6_addr, text,
              sizeof text);
  }
  return text;
}

}  // namespace

struct HttpClient::Request {
  HttpRequestId id = 0;
  CURL* easy = nullptr;
  CURLU* url = nullptr;  // the address as parsed here, which is the one libcurl requests
  // Plain http: every connection must go to this machine's loopback, whatever the name
  // resolved to.
  bool loopbackOnly = false;
  std::string refusedAddress;  // a connection refused by that rule
  HttpCallback callback;
  std::size_t maxBody = 0;
  bool tooLarge = false;
  HttpResponse response;
  char errorBuffer[CURL_ERROR_SIZE] = {};

  // Fills in the response from libcurl's result code once the transfer is over.
  void Finish(CURLcode code);

  ~Request() {
    if (easy) curl_easy_cleanup(easy);
    if (url) curl_url_cleanup(url);
  }

  // Called for every socket libcurl is about to connect, after name resolution and for proxies
  // too, so the address rule holds for the address actually connected, before any byte is sent.
  static curl_socket_t OpenSocket(void* self, curlsocktype purpose, curl_sockaddr* address) {
    auto* request = static_cast<Request*>(self);
    if (purpose == CURLSOCKTYPE_IPCXN && request->loopbackOnly &&
        !IsLoopbackAddress(&address->addr, address->addrlen)) {
      if (request->refusedAddress.empty()) request->refusedAddress = AddressText(&address->addr);
      return CURL_SOCKET_BAD;
    }
    return ::socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
  }

  static std::size_t WriteBody(char* data, std::size_t size, std::size_t count, void* self) {
    auto* request = static_cast<Request*>(self);
    const std::size_t bytes = size * count;
    if (request->response.body.size() + bytes > request->maxBody) {
      request->tooLarge = true;
      return 0;  // anything but `bytes` makes libcurl abort the transfer
    }
    request->response.body.append(data, bytes);
    return bytes;
  }
};

struct HttpClient::Transport {
  CURLM* multi = nullptr;
};

HttpClient::HttpClient() : transport_(std::make_unique<Transport>()) {
  InitCurlOnce();
  transport_->multi = curl_multi_init();
}

HttpClient::~HttpClient() {
  for (auto& [id, request] : requests_) curl_multi_remove_handle(transport_->multi, request->easy);
  requests_.clear();
  if (transport_->multi) curl_multi_cleanup(transport_->multi);
}

HttpRequestId HttpClient::Start(const std::string& url, const std::string* postBody,
                                HttpCallback callback, const HttpOptions& options) {
  auto request = std::make_unique<Request>();
  request->id = nextId_++;
  request->callback = std::move(callback);
  request->maxBody = options.maxBodyBytes;
  const HttpRequestId id = request->id;

  request->url = curl_url();
  if (!request->url || curl_url_set(request->url, CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) {
    request->response.error = "\"" + url + "\" is not a valid absolute address";
    failedToStart_.push_back(std::move(request));
    return id;
  }
  const std::string scheme = UrlPart(request->url, CURLUPART_SCHEME);
  request->loopbackOnly = scheme == "http";

  CURL* easy = curl_easy_init();
  request->easy = easy;
  bool ok = easy != nullptr && transport_->multi != nullptr;
  auto set = [&](CURLoption option, auto value) {
    ok = ok && curl_easy_setopt(easy, option, value) == CURLE_OK;
  };
  set(CURLOPT_CURLU, request->url);
  // Plain http stays on this machine, and traffic to this machine never takes a detour through
  // a proxy the environment names: "" turns every proxy off, http_proxy and all_proxy included.
  if (request->loopbackOnly || IsLoopbackHost(UrlPart(request->url, CURLUPART_HOST)))
    set(CURLOPT_PROXY, "");
  set(CURLOPT_OPENSOCKETFUNCTION, &Request::OpenSocket);
  set(CURLOPT_OPENSOCKETDATA, static_cast<void*>(request.get()));
  set(CURLOPT_NOSIGNAL, 1L);  // no SIGALRM from resolver time-outs in a threaded program
  set(CURLOPT_PROTOCOLS_STR, "http,https");
  set(CURLOPT_FOLLOWLOCATION, 0L);  // a redirect could lead past the caller's address checks
  set(CURLOPT_SSL_VERIFYPEER, 1L);
  set(CURLOPT_SSL_VERIFYHOST, 2L);
  set(CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(options.connectTimeout.count()));
  set(CURLOPT_TIMEOUT_MS, static_cast<long>(options.totalTimeout.count()));
  set(CURLOPT_LOW_SPEED_LIMIT, options.lowSpeedBytesPerSecond);
  set(CURLOPT_LOW_SPEED_TIME, static_cast<long>(options.lowSpeedTime.count()));
  // Refuses an announced oversized body before it flows; WriteBody catches the unannounced.
  set(CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(options.maxBodyBytes));
  set(CURLOPT_WRITEFUNCTION, &Request::WriteBody);
  set(CURLOPT_WRITEDATA, static_cast<void*>(request.get()));
  set(CURLOPT_ERRORBUFFER, request->errorBuffer);
  set(CURLOPT_PRIVATE, static_cast<void*>(request.get()));
  if (postBody) {
    set(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(postBody->size()));
    set(CURLOPT_COPYPOSTFIELDS, postBody->c_str());
  }
  ok = ok && curl_multi_add_handle(transport_->multi, easy) == CURLM_OK;
  if (!ok) {
    request->response.error = "cannot set up the request";
    failedToStart_.push_back(std::move(request));
    return id;
  }
  requests_.emplace(id, std::move(request));
  return id;
}

bool HttpClient::Cancel(HttpRequestId id) {
  if (auto it = requests_.find(id); it != requests_.end()) {
    curl_multi_remove_handle(transport_->multi, it->second->easy);
    requests_.erase(it);
    return true;
  }
  return http::CancelListed(failedToStart_, dispatching_, id);
}

void HttpClient::Request::Finish(CURLcode code) {
  if (code == CURLE_OK) {
    response.transportOk = true;
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &response.status);
    return;
  }
  response.transportOk = false;
  response.status = 0;
  response.body.clear();
  if (!refusedAddress.empty()) {
    response.error = "refused to connect to " + refusedAddress +
                     ": plain http only goes to this machine's loopback";
  } else if (tooLarge || code == CURLE_FILESIZE_EXCEEDED) {
    response.error = "response body larger than " + std::to_string(maxBody) + " bytes";
  } else {
    response.error = errorBuffer[0] != '\0' ? errorBuffer : curl_easy_strerror(code);
  }
}

void HttpClient::Poll() {
  if (polling_ || !transport_->multi) return;
  polling_ = true;
  int running = 0;
  curl_multi_perform(transport_->multi, &running);

  dispatching_ = std::move(failedToStart_);
  failedToStart_.clear();
  int queued = 0;
  while (CURLMsg* message = curl_multi_info_read(transport_->multi, &queued)) {
    if (message->msg != CURLMSG_DONE) continue;
    // Copied out: the message dies with its handle's removal.
    CURL* easy = message->easy_handle;
    const CURLcode code = message->data.result;
    Request* raw = nullptr;
    curl_easy_getinfo(easy, CURLINFO_PRIVATE, &raw);
    curl_multi_remove_handle(transport_->multi, easy);
    auto it = raw ? requests_.find(raw->id) : requests_.end();
    if (it == requests_.end()) continue;
    std::unique_ptr<Request> request = std::move(it->second);
    requests_.erase(it);
    request->Finish(code);
    dispatching_.push_back(std::move(request));
  }

  http::DispatchListed(dispatching_);
  polling_ = false;
}

bool HttpClient::PollUntilIdle(std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  for (;;) {
    Poll();
    if (requests_.empty() && failedToStart_.empty()) return true;
    if (std::chrono::steady_clock::now() >= end || !transport_->multi) return false;
    curl_multi_poll(transport_->multi, nullptr, 0, 20, nullptr);
  }
}

std::string HttpClient::EncodeForm(const FormFields& fields) {
  std::string out;
  auto append = [&out](const std::string& text) {
    // The handle argument of curl_easy_escape is unused by libcurl since 7.82.
    char* escaped = curl_easy_escape(nullptr, text.c_str(), static_cast<int>(text.size()));
    if (escaped) {
      out += escaped;
      curl_free(escaped);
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
