// The browser build's HTTP back end: the page's fetch, driven from the page's event loop and
// answered through Poll() like libcurl's transfers on the desktop. The same rules hold: only
// addresses that pass CheckServerUrl (https anywhere, plain http only to a loopback name; the
// browser resolves names itself, so the rule reads the name), no redirect followed, no cookies
// or referrer sent, the time-outs of HttpOptions and the body limit. The browser has no connect
// phase of its own to time, so the connect time-out bounds the wait for the answer's headers.
#include "engine/net/HttpClient.h"

#include <emscripten.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "engine/net/HttpRequestLists.h"
#include "engine/net/UrlPolicy.h"

namespace engine {

namespace {

// The page keeps one table of transfers and one queue of finished ones per client, so that two
// clients never take each other's answers: Module.popfieldHttp.get(client).
// clang-format off
EM_JS(void, FetchStart, (int client, int token, const char* urlText, const char* body,
                         int bodyLength, double connectMs, double totalMs, double lowSpeedBytes,
                         double lowSpeedMs, double maxBytes), {
  const clients = Module.popfieldHttp || (Module.popfieldHttp = new Map());
  if (!clients.has(client)) clients.set(client, {transfers: new Map(), done: []});
  const state = clients.get(client);
  const url = UTF8ToString(urlText);
  const controller = new AbortController();
  const transfer = {controller: controller, timers: [], speed: 0};
  state.transfers.set(token, transfer);
  let why = "";
  const stop = (reason) => {
    if (!why) why = reason;
    controller.abort();
  };
  const finish = (result) => {
    transfer.timers.forEach(clearTimeout);
    clearInterval(transfer.speed);
    if (!state.transfers.delete(token)) return;  // cancelled meanwhile
    result.token = token;
    state.done.push(result);
  };
  /* As on the desktop, a time-out of 0 is none. */
  if (totalMs > 0) {
    transfer.timers.push(setTimeout(() => stop("timed out after " + totalMs + " ms"), totalMs));
  }
  const headersDue = connectMs > 0 ?
      setTimeout(() => stop("no answer within " + connectMs + " ms"), connectMs) : 0;
  transfer.timers.push(headersDue);
  /* Like the desktop's low-speed limit: too few bytes in a whole window, headers or body. */
  let windowBytes = 0;
  if (lowSpeedMs > 0 && lowSpeedBytes > 0) {
    transfer.speed = setInterval(() => {
      if (windowBytes < lowSpeedBytes * lowSpeedMs / 1000) {
        stop("slower than " + lowSpeedBytes + " bytes per second for " + lowSpeedMs + " ms");
      }
      windowBytes = 0;
    }, lowSpeedMs);
  }
  const init = {method: body ? "POST" : "GET", redirect: "manual", credentials: "omit",
                cache: "no-store", referrerPolicy: "no-referrer", signal: controller.signal};
  if (body) {
    init.body = HEAPU8.slice(body, body + bodyLength);
    init.headers = {"Content-Type": "application/x-www-form-urlencoded"};
  }
  const tooLarge = "response body larger than " + maxBytes + " bytes";
  fetch(url, init).then(async (response) => {
    clearTimeout(headersDue);
    windowBytes += 1;  // the headers are bytes of the answer too
    if (response.type === "opaqueredirect") {
      stop("the server answered with a redirect, which is not followed");
      throw new Error();
    }
    if (Number(response.headers.get("Content-Length")) > maxBytes) {
      stop(tooLarge);
      throw new Error();
    }
    const chunks = [];
    let size = 0;
    if (response.body) {
      const reader = response.body.getReader();
      for (;;) {
        const part = await reader.read();
        if (part.done) break;
        size += part.value.length;
        windowBytes += part.value.length;
        if (size > maxBytes) {
          stop(tooLarge);
          throw new Error();
        }
        chunks.push(part.value);
      }
    }
    const bytes = new Uint8Array(size);
    let at = 0;
    for (const chunk of chunks) {
      bytes.set(chunk, at);
      at += chunk.length;
    }
    finish({ok: true, status: response.status, body: bytes});
  }).catch((error) => {
    finish({ok: false, error: why || "cannot reach " + url + " (" + (error && error.message) + ")"});
  });
});

EM_JS(void, FetchCancel, (int client, int token), {
  const state = Module.popfieldHttp && Module.popfieldHttp.get(client);
  const transfer = state && state.transfers.get(token);
  if (!transfer) return;
  state.transfers.delete(token);
  transfer.timers.forEach(clearTimeout);
  clearInterval(transfer.speed);
  transfer.controller.abort();
});

EM_JS(void, FetchForget, (int client), {
  if (Module.popfieldHttp) Module.popfieldHttp.delete(client);
});

// The next finished transfer becomes the current one; its token, or 0 when none has finished.
EM_JS(int, FetchTakeFinished, (int client), {
  const state = Module.popfieldHttp && Module.popfieldHttp.get(client);
  const next = state && state.done.shift();
  Module.popfieldHttpCurrent = next;
  return next ? next.token : 0;
});

EM_JS(int, FetchCurrentOk, (), { return Module.popfieldHttpCurrent.ok ? 1 : 0; });
EM_JS(int, FetchCurrentStatus, (), { return Module.popfieldHttpCurrent.status || 0; });
EM_JS(int, FetchCurrentBodySize, (), {
  const body = Module.popfieldHttpCurrent.body;
  return body ? body.length : 0;
});
EM_JS(void, FetchCurrentCopyBody, (char* out), {
  HEAPU8.set(Module.popfieldHttpCurrent.body, out);
});
// In memory the caller frees.
EM_JS(char*, FetchCurrentError, (), {
  const text = Module.popfieldHttpCurrent.error || "";
  const size = lengthBytesUTF8(text) + 1;
  const out = _malloc(size);
  stringToUTF8(text, out, size);
  return out;
});
// clang-format on

int NextClientId() {
  static int next = 0;
  return ++next;
}

// Transfer tokens are unique in the page, so that no late answer is taken for a newer request.
int NextToken() {
  static int next = 0;
  return ++next;
}

}  // namespace

struct HttpClient::Request {
  HttpRequestId id = 0;
  int token = 0;  // the page's transfer, 0 for a request that never started
  HttpCallback callback;
  HttpResponse response;
};

struct HttpClient::Transport {
  int client = NextClientId();
};

HttpClient::HttpClient() : transport_(std::make_unique<Transport>()) {}

HttpClient::~HttpClient() {
  for (auto& [id, request] : requests_) FetchCancel(transport_->client, request->token);
  FetchForget(transport_->client);
}

HttpRequestId HttpClient::Start(const std::string& url, const std::string* postBody,
                                HttpCallback callback, const HttpOptions& options) {
  auto request = std::make_unique<Request>();
  request->id = nextId_++;
  request->callback = std::move(callback);
  const HttpRequestId id = request->id;
  if (const UrlCheck check = CheckServerUrl(url); !check.allowed) {
    request->response.error = check.reason;
    failedToStart_.push_back(std::move(request));
    return id;
  }
  request->token = NextToken();
  const auto milliseconds = [](auto duration) {
    return static_cast<double>(
        std::chrono::duration_cast<std::chrono::milliseconds>(duration).count());
  };
  FetchStart(transport_->client, request->token, url.c_str(), postBody ? postBody->data() : nullptr,
             postBody ? static_cast<int>(postBody->size()) : 0,
             milliseconds(options.connectTimeout), milliseconds(options.totalTimeout),
             static_cast<double>(options.lowSpeedBytesPerSecond),
             milliseconds(options.lowSpeedTime), static_cast<double>(options.maxBodyBytes));
  requests_.emplace(id, std::move(request));
  return id;
}

bool HttpClient::Cancel(HttpRequestId id) {
  if (auto it = requests_.find(id); it != requests_.end()) {
    FetchCancel(transport_->client, it->second->token);
    requests_.erase(it);
    return true;
  }
  return http::CancelListed(failedToStart_, dispatching_, id);
}

void HttpClient::Poll() {
  if (polling_) return;
  polling_ = true;
  dispatching_ = std::move(failedToStart_);
  failedToStart_.clear();
  while (const int token = FetchTakeFinished(transport_->client)) {
    auto it = std::find_if(requests_.begin(), requests_.end(),
                           [token](const auto& entry) { return entry.second->token == token; });
    if (it == requests_.end()) continue;
    std::unique_ptr<Request> request = std::move(it->second);
    requests_.erase(it);
    HttpResponse& response = request->response;
    response.transportOk = FetchCurrentOk() != 0;
    if (response.transportOk) {
      response.status = FetchCurrentStatus();
      response.body.resize(static_cast<std::size_t>(FetchCurrentBodySize()));
      if (!response.body.empty()) FetchCurrentCopyBody(response.body.data());
    } else {
      char* error = FetchCurrentError();
      response.error = error;
      std::free(error);
    }
    dispatching_.push_back(std::move(request));
  }
  http::DispatchListed(dispatching_);
  polling_ = false;
}

// A page cannot wait: its transfers only move on when the browser's event loop runs, which is
// after the caller returns. This polls once.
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
