#include "engine/net/HttpClient.h"

#include <arpa/inet.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <ifaddrs.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "support/LoopbackHttpServer.h"

namespace {

using engine::HttpClient;
using engine::HttpOptions;
using engine::HttpResponse;
using testing::HasSubstr;
using testsupport::LoopbackHttpServer;
using testsupport::ReceivedRequest;
using testsupport::ServerConnection;

constexpr auto kTestLimit = std::chrono::seconds(8);

// Starts the request through `start`, polls until it is answered and returns the answer.
template <typename Start>
std::optional<HttpResponse> Fetch(HttpClient& client, Start start) {
  std::optional<HttpResponse> result;
  start([&result](const HttpResponse& response) { result = response; });
  EXPECT_FALSE(result.has_value()) << "callbacks only run inside Poll()";
  EXPECT_TRUE(client.PollUntilIdle(kTestLimit));
  return result;
}

// A port on 127.0.0.1 that nothing listens on.
int ClosedPort() {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  ::bind(fd, reinterpret_cast<sockaddr*>(&address), length);
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  ::close(fd);
  return ntohs(address.sin_port);
}

struct StatusCase {
  int status;
  std::string body;
};

void PrintTo(const StatusCase& status, std::ostream* out) {
  *out << status.status;
}

class HttpClientStatusTest : public testing::TestWithParam<StatusCase> {};

TEST_P(HttpClientStatusTest, GetPassesStatusAndBodyThrough) {
  LoopbackHttpServer server(testsupport::CannedAnswer(GetParam().status, GetParam().body));
  HttpClient client;
  auto response =
      Fetch(client, [&](auto callback) { client.Get(server.Url("/settings?v=1"), callback); });
  ASSERT_TRUE(response);
  EXPECT_TRUE(response->transportOk);  // an error status is still a complete answer
  EXPECT_EQ(response->error, "");
  EXPECT_EQ(response->status, GetParam().status);
  EXPECT_EQ(response->body, GetParam().body);
  ASSERT_EQ(server.Requests().size(), 1u);
  EXPECT_EQ(server.Requests()[0].method, "GET");
  EXPECT_EQ(server.Requests()[0].target, "/settings?v=1");
}

INSTANTIATE_TEST_SUITE_P(Statuses, HttpClientStatusTest,
                         testing::Values(StatusCase{200, "{\"UserKey\":\"a\"}"},
                                         StatusCase{204, ""}, StatusCase{404, "missing"},
                                         StatusCase{500, "broken"}));

TEST(HttpClientTest, PostFormSendsEncodedFieldsInOrder) {
  LoopbackHttpServer server([](const ReceivedRequest& request, ServerConnection& connection) {
    connection.Send(testsupport::HttpAnswer(201, "echo:" + request.body));
  });
  HttpClient client;
  const engine::FormFields fields = {
      {"name", "a b&c=d"}, {"\xc3\xbc", "100%+/?#"}, {"empty", ""}, {"z", "last"}};
  auto response = Fetch(
      client, [&](auto callback) { client.PostForm(server.Url("/report"), fields, callback); });
  const std::string expected = "name=a%20b%26c%3Dd&%C3%BC=100%25%2B%2F%3F%23&empty=&z=last";
  ASSERT_TRUE(response);
  EXPECT_EQ(response->status, 201);
  EXPECT_EQ(response->body, "echo:" + expected);
  ASSERT_EQ(server.Requests().size(), 1u);
  const ReceivedRequest request = server.Requests()[0];
  EXPECT_EQ(request.method, "POST");
  EXPECT_EQ(request.body, expected);
  EXPECT_EQ(request.headers.at("content-type"), "application/x-www-form-urlencoded");
  EXPECT_EQ(HttpClient::EncodeForm(fields), expected);
}

std::string Headers(std::string_view extra) {
  return "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\n" + std::string(extra) + "\r\n";
}

struct FailureCase {
  const char* name;
  testsupport::ServerHandler handler;
  HttpOptions options;
  const char* errorContains;
};

void PrintTo(const FailureCase& failure, std::ostream* out) {
  *out << failure.name;
}

HttpOptions Quick(int totalMs, long lowSpeed = 1, int lowSpeedSeconds = 5) {
  HttpOptions options;
  options.connectTimeout = std::chrono::milliseconds(2000);
  options.totalTimeout = std::chrono::milliseconds(totalMs);
  options.lowSpeedBytesPerSecond = lowSpeed;
  options.lowSpeedTime = std::chrono::seconds(lowSpeedSeconds);
  return options;
}

FailureCase failureCases[] = {
    {"NeverAnswers", [](const ReceivedRequest&, ServerConnection& c) { c.WaitForStop(); },
     Quick(300), "timed out"},
    {"TrickleBelowTheLowSpeedLimit",
     [](const ReceivedRequest&, ServerConnection& c) {
       if (!c.Send(Headers("Content-Length: 100000\r\n"))) return;
       while (c.Send("x") && c.Sleep(std::chrono::milliseconds(100))) {
       }
     },
     Quick(6000, 1000, 1), "too slow"},
    {"ClosesMidResponse",
     [](const ReceivedRequest&, ServerConnection& c) {
       c.Send(Headers("Content-Length: 1000\r\n") + "only ten b");
     },
     Quick(5000), "closed"},
    {"HugeAnnouncedBody",
     [](const ReceivedRequest&, ServerConnection& c) {
       const std::string chunk(64 * 1024, 'h');
       if (!c.Send(Headers("Content-Length: 4194304\r\n"))) return;
       for (int i = 0; i < 64 && c.Send(chunk); ++i) {
       }
     },
     Quick(5000), "larger than 1048576 bytes"},
    {"HugeUnannouncedBody",
     [](const ReceivedRequest&, ServerConnection& c) {
       const std::string chunk(64 * 1024, 'h');
       if (!c.Send(Headers("Connection: close\r\n"))) return;
       for (int i = 0; i < 64 && c.Send(chunk); ++i) {
       }
     },
     Quick(5000), "larger than 1048576 bytes"},
};

class HttpClientFailureTest : public testing::TestWithParam<FailureCase> {};

TEST_P(HttpClientFailureTest, EndsAsATransportFailureWithNothingStored) {
  LoopbackHttpServer server(GetParam().handler);
  HttpClient client;
  auto response = Fetch(
      client, [&](auto callback) { client.Get(server.Url("/"), callback, GetParam().options); });
  ASSERT_TRUE(response);
  EXPECT_FALSE(response->transportOk);
  EXPECT_EQ(response->status, 0);
  EXPECT_EQ(response->body, "");
  EXPECT_THAT(response->error, HasSubstr(GetParam().errorContains));
}

INSTANTIATE_TEST_SUITE_P(Servers, HttpClientFailureTest, testing::ValuesIn(failureCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(HttpClientTest, UnreachableOrMalformedAddressesFailThroughTheCallback) {
  HttpClient client;
  for (const std::string& url : {"http://127.0.0.1:" + std::to_string(ClosedPort()) + "/",
                                 std::string("not a url"), std::string("ftp://127.0.0.1/file")}) {
    auto response = Fetch(client, [&](auto callback) { client.Get(url, callback); });
    ASSERT_TRUE(response) << url;
    EXPECT_FALSE(response->transportOk) << url;
    EXPECT_NE(response->error, "") << url;
  }
}

TEST(HttpClientTest, PollReturnsWhileAServerKeepsSilentAndCancelDropsTheRequest) {
  LoopbackHttpServer server([](const ReceivedRequest&, ServerConnection& c) { c.WaitForStop(); });
  HttpClient client;
  bool called = false;
  const engine::HttpRequestId id =
      client.Get(server.Url("/"), [&](const HttpResponse&) { called = true; });
  // A Poll() that waited for the transfer would only come back with the answer (after the
  // default 30 s time-out): these frames all run while the request is still open.
  for (int frame = 0; frame < 500; ++frame) client.Poll();
  EXPECT_FALSE(called);
  EXPECT_EQ(client.PendingCount(), 1u);

  EXPECT_TRUE(client.Cancel(id));
  EXPECT_FALSE(client.Cancel(id));
  EXPECT_EQ(client.PendingCount(), 0u);
  client.Poll();
  EXPECT_FALSE(called);
}

TEST(HttpClientTest, CallbacksMayStartAndCancelRequests) {
  LoopbackHttpServer server(testsupport::CannedAnswer(200, "ok"));
  HttpClient client;
  const std::string refused = "http://127.0.0.1:" + std::to_string(ClosedPort()) + "/";
  std::vector<std::string> calls;
  engine::HttpRequestId second = 0;
  client.Get(refused, [&](const HttpResponse&) {
    calls.push_back("first");
    client.Cancel(second);  // whether or not it has finished in this same Poll()
    client.Get(server.Url("/follow-up"),
               [&](const HttpResponse& r) { calls.push_back("follow-up " + r.body); });
  });
  second = client.Get(refused, [&](const HttpResponse&) { calls.push_back("second"); });
  EXPECT_TRUE(client.PollUntilIdle(kTestLimit));
  EXPECT_THAT(calls, testing::ElementsAre("first", "follow-up ok"));
}

TEST(HttpClientTest, DestroyingTheClientDropsPendingRequestsSilently) {
  LoopbackHttpServer server([](const ReceivedRequest&, ServerConnection& c) { c.WaitForStop(); });
  bool called = false;
  {
    HttpClient client;
    client.Get(server.Url("/"), [&](const HttpResponse&) { called = true; });
    client.PostForm(server.Url("/"), {{"a", "b"}}, [&](const HttpResponse&) { called = true; });
    for (int i = 0; i < 20; ++i) client.Poll();
  }
  EXPECT_FALSE(called);
}

// Sets an environment variable for one scope (libcurl reads the proxy variables per transfer).
class ScopedEnv {
 public:
  ScopedEnv(std::string name, const std::string& value) : name_(std::move(name)) {
    if (const char* old = std::getenv(name_.c_str())) old_ = old;
    ::setenv(name_.c_str(), value.c_str(), 1);
  }
  ~ScopedEnv() {
    if (old_) {
      ::setenv(name_.c_str(), old_->c_str(), 1);
    } else {
      ::unsetenv(name_.c_str());
    }
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string name_;
  std::optional<std::string> old_;
};

// An IPv4 address of this machine off the loopback (a network card's), if it has one.
std::optional<std::string> AddressOffTheLoopback() {
  ifaddrs* list = nullptr;
  if (::getifaddrs(&list) != 0) return std::nullopt;
  std::optional<std::string> found;
  for (ifaddrs* entry = list; entry && !found; entry = entry->ifa_next) {
    if (!entry->ifa_addr || entry->ifa_addr->sa_family != AF_INET) continue;
    const in_addr address = reinterpret_cast<const sockaddr_in*>(entry->ifa_addr)->sin_addr;
    if ((ntohl(address.s_addr) >> 24) == 127) continue;
    char text[INET_ADDRSTRLEN];
    if (::inet_ntop(AF_INET, &address, text, sizeof text)) found = text;
  }
  ::freeifaddrs(list);
  return found;
}

TEST(HttpClientTest, PlainHttpToThisMachineNeverGoesThroughAProxy) {
  // A proxy would see, and could change, what should never leave the machine.
  for (const char* variable : {"http_proxy", "all_proxy", "ALL_PROXY"}) {
    SCOPED_TRACE(variable);
    LoopbackHttpServer proxy(testsupport::CannedAnswer(200, "from the proxy"));
    LoopbackHttpServer server(testsupport::CannedAnswer(200, "from the server"));
    ScopedEnv env(variable, proxy.Url());
    HttpClient client;
    auto response =
        Fetch(client, [&](auto callback) { client.Get(server.Url("/settings"), callback); });
    ASSERT_TRUE(response);
    EXPECT_EQ(response->body, "from the server");
    EXPECT_EQ(server.Requests().size(), 1u);
    EXPECT_TRUE(proxy.Requests().empty());
  }
}

TEST(HttpClientTest, PlainHttpIsNeverSentOffTheLoopback) {
  const std::optional<std::string> host = AddressOffTheLoopback();
  if (!host) GTEST_SKIP() << "this machine has no IPv4 address besides the loopback";
  LoopbackHttpServer server(testsupport::CannedAnswer(200, "should not be read"), *host);
  HttpClient client;
  // The connection is refused before it is made: the server never sees the form.
  auto response = Fetch(client, [&](auto callback) {
    client.PostForm(server.Url("/client/access"), {{"idfv", "secret"}}, callback);
  });
  ASSERT_TRUE(response);
  EXPECT_FALSE(response->transportOk);
  EXPECT_THAT(response->error, HasSubstr("refused to connect to " + *host));
  EXPECT_TRUE(server.Requests().empty());
}

}  // namespace
