// A tiny HTTP/1.1 server on 127.0.0.1 (ephemeral port) for tests: each connection gets its own
// thread, its request is parsed and recorded, and the test's handler writes whatever bytes it
// likes (a canned answer, a trickle, half an answer, nothing). One request per connection.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace testsupport {

struct ReceivedRequest {
  std::string method;
  std::string target;
  // A name sent twice keeps its last value.
  std::map<std::string, std::string> headers;  // names in lower case
  std::string body;
};

// One accepted connection, as a handler sees it.
class ServerConnection {
 public:
  // Borrows the socket and the stop flag: Serve closes the socket after the handler returns, so a
  // handler must not keep this object.
  ServerConnection(int fd, const std::atomic<bool>& stopping) : fd_(fd), stopping_(stopping) {}

  // False once the peer has gone away.
  bool Send(std::string_view data) {
    // send may take only part of the data, so the rest is offered again until nothing is left.
    while (!data.empty()) {
      // Without MSG_NOSIGNAL, writing to a closed connection would raise SIGPIPE and end the whole
      // test process.
      ssize_t n = ::send(fd_, data.data(), data.size(), MSG_NOSIGNAL);
      if (n <= 0) return false;
      data.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
  }

  // Waits up to `duration`; false when the server is stopping, so handlers end promptly.
  bool Sleep(std::chrono::milliseconds duration) {
    const auto end = std::chrono::steady_clock::now() + duration;
    while (std::chrono::steady_clock::now() < end) {
      if (stopping_) return false;
      // Short naps instead of one long sleep let a stop be noticed within about 5 ms.
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return !stopping_;
  }

  // Keeps the connection open until the server is destroyed, for a client that should wait in
  // vain.
  void WaitForStop() {
    while (Sleep(std::chrono::milliseconds(50))) {
    }
  }

 private:
  int fd_;
  const std::atomic<bool>& stopping_;
};

using ServerHandler = std::function<void(const ReceivedRequest&, ServerConnection&)>;

// A complete answer that closes the connection afterwards.
inline std::string HttpAnswer(int status, std::string_view body,
                              std::string_view contentType = "text/plain") {
  std::string out = "HTTP/1.1 " + std::to_string(status) + " Canned\r\n";
  out += "Content-Type: " + std::string(contentType) + "\r\n";
  out += "Content-Length: " + std::to_string(body.size()) + "\r\n";
  out += "Connection: close\r\n\r\n";
  out += body;
  return out;
}

// A handler that answers every request with the same status and body.
inline ServerHandler CannedAnswer(int status, std::string body,
                                  std::string contentType = "text/plain") {
  // Captures copies, because the handler is called long after this function has returned.
  return [=](const ReceivedRequest&, ServerConnection& connection) {
    connection.Send(HttpAnswer(status, body, contentType));
  };
}

// Listens on 127.0.0.1 unless told another IPv4 address of this machine (for tests of what must
// never reach an address off the loopback).
class LoopbackHttpServer {
 public:
  explicit LoopbackHttpServer(ServerHandler handler, std::string host = "127.0.0.1")
      : handler_(std::move(handler)), host_(std::move(host)) {
    listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    if (::inet_pton(AF_INET, host_.c_str(), &address.sin_addr) != 1) std::abort();
    // Port 0 lets the kernel pick a free port, and getsockname below reads back which one, so
    // parallel test runs do not collide.
    address.sin_port = 0;
    socklen_t length = sizeof address;
    if (listenFd_ < 0 || ::bind(listenFd_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        ::listen(listenFd_, 16) != 0 ||
        ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
      std::abort();  // a test machine without loopback cannot run these tests at all
    }
    port_ = ntohs(address.sin_port);
    // Started last, since the loop uses the listening socket. The socket already listens by now,
    // so a client may connect as soon as the constructor returns.
    acceptThread_ = std::thread([this] { AcceptLoop(); });
  }

  LoopbackHttpServer(const LoopbackHttpServer&) = delete;
  LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

  ~LoopbackHttpServer() {
    // The order matters. The flag makes the loops end, and joining the accept thread ensures that
    // no connection thread is added after the swap. The connection threads are joined without the
    // lock, because Serve takes it and would otherwise deadlock. A handler that waits should use
    // Sleep or WaitForStop, or the join waits for it.
    stopping_ = true;
    acceptThread_.join();
    std::vector<std::thread> threads;
    {
      std::lock_guard lock(mutex_);
      threads.swap(connectionThreads_);
    }
    for (auto& thread : threads) thread.join();
    ::close(listenFd_);
  }

  int Port() const { return port_; }
  std::string Url(std::string_view path = "/") const {
    return "http://" + host_ + ":" + std::to_string(port_) + std::string(path);
  }

  // Applies to requests not yet fully read; a connection already being answered keeps its own copy
  // of the old handler.
  void SetHandler(ServerHandler handler) {
    std::lock_guard lock(mutex_);
    handler_ = std::move(handler);
  }

  // Returns a copy, as connection threads may add to the list meanwhile. A request is recorded
  // before its handler runs, so a client that has its answer will find its request here.
  std::vector<ReceivedRequest> Requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
  }

 private:
  void AcceptLoop() {
    while (!stopping_) {
      pollfd waiting{listenFd_, POLLIN, 0};
      // Waits at most 20 ms at a time, so the stop flag is seen soon even when nobody connects.
      if (::poll(&waiting, 1, 20) <= 0) continue;
      int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0) continue;
      std::lock_guard lock(mutex_);
      // Finished threads stay in the list too and are joined in the destructor.
      connectionThreads_.emplace_back([this, fd] { Serve(fd); });
    }
  }

  // Runs on the connection's own thread. A request that breaks off or cannot be parsed is neither
  // recorded nor answered; the connection is just closed.
  void Serve(int fd) {
    ReceivedRequest request;
    if (ReadRequest(fd, request)) {
      ServerHandler handler;
      {
        std::lock_guard lock(mutex_);
        requests_.push_back(request);
        // Copied so that the handler runs outside the lock; a slow one would otherwise hold up
        // SetHandler, Requests and the other connections.
        handler = handler_;
      }
      ServerConnection connection(fd, stopping_);
      if (handler) handler(request, connection);
    }
    ::shutdown(fd, SHUT_RDWR);
    ::close(fd);
  }

  // Reads more bytes into `buffer`; false on close, error or stop.
  bool ReadMore(int fd, std::string& buffer) {
    while (!stopping_) {
      pollfd waiting{fd, POLLIN, 0};
      int ready = ::poll(&waiting, 1, 20);
      if (ready < 0) return false;
      if (ready == 0) continue;
      char chunk[4096];
      ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
      // Zero means the peer closed its side, a negative result an error.
      if (n <= 0) return false;
      buffer.append(chunk, static_cast<std::size_t>(n));
      return true;
    }
    return false;
  }

  // Collects bytes up to the blank line, splits the head into request line and headers, then reads
  // as much body as Content-Length announces. Without that header the body stays empty.
  bool ReadRequest(int fd, ReceivedRequest& request) {
    std::string buffer;
    std::size_t headerEnd;
    while ((headerEnd = buffer.find("\r\n\r\n")) == std::string::npos) {
      if (!ReadMore(fd, buffer)) return false;
    }
    std::string_view head(buffer.data(), headerEnd);
    std::size_t lineEnd = head.find("\r\n");
    std::string_view requestLine = head.substr(0, lineEnd);
    // For "GET /settings.json HTTP/1.1" the spaces are at 3 and 18, so the target is the 14
    // characters from position 4.
    std::size_t firstSpace = requestLine.find(' ');
    std::size_t secondSpace = requestLine.find(' ', firstSpace + 1);
    if (firstSpace == std::string_view::npos || secondSpace == std::string_view::npos) return false;
    request.method = std::string(requestLine.substr(0, firstSpace));
    request.target = std::string(requestLine.substr(firstSpace + 1, secondSpace - firstSpace - 1));
    // The head ends before the blank line, so its last header has no line break after it. lineEnd
    // then becomes npos, and the loop ends once that header is stored.
    while (lineEnd != std::string_view::npos && lineEnd < head.size()) {
      std::size_t start = lineEnd + 2;
      lineEnd = head.find("\r\n", start);
      std::string_view line = head.substr(
          start, lineEnd == std::string_view::npos ? std::string_view::npos : lineEnd - start);
      std::size_t colon = line.find(':');
      if (colon == std::string_view::npos) continue;
      std::string name(line.substr(0, colon));
      // tolower is undefined for negative values, hence the unsigned char parameter.
      std::transform(name.begin(), name.end(), name.begin(),
                     [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
      std::string_view value = line.substr(colon + 1);
      while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
      request.headers[name] = std::string(value);
    }
    std::size_t contentLength = 0;
    if (auto it = request.headers.find("content-length"); it != request.headers.end()) {
      contentLength = static_cast<std::size_t>(std::stoul(it->second));
    }
    // A client that sends Expect holds its body back until it gets this interim answer, so it has
    // to go out before the body is read.
    if (auto it = request.headers.find("expect"); it != request.headers.end()) {
      ServerConnection(fd, stopping_).Send("HTTP/1.1 100 Continue\r\n\r\n");
    }
    // `head` points into the buffer, so the head may be erased only now that its values have been
    // copied. The 4 is the blank line's "\r\n\r\n"; what remains is body that arrived along with
    // the head.
    buffer.erase(0, headerEnd + 4);
    while (buffer.size() < contentLength) {
      if (!ReadMore(fd, buffer)) return false;
    }
    // Bytes beyond the announced length are dropped.
    request.body = buffer.substr(0, contentLength);
    return true;
  }

  int listenFd_ = -1;
  int port_ = 0;
  // Atomic because the accept and connection threads read it without taking the lock.
  std::atomic<bool> stopping_{false};
  ServerHandler handler_;
  std::string host_;
  // Guards handler_, requests_ and connectionThreads_, and is mutable so that the const Requests
  // can lock it. The port, host and listening socket are set before the accept thread starts and
  // need no lock.
  mutable std::mutex mutex_;
  std::vector<ReceivedRequest> requests_;
  std::vector<std::thread> connectionThreads_;
  std::thread acceptThread_;
};

}  // namespace testsupport
