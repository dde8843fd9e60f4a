#include "engine/net/UrlPolicy.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>

#include <string>

namespace {

struct UrlCase {
  const char* url;
  bool allowed;
};

void PrintTo(const UrlCase& url, std::ostream* out) {
  *out << '"' << url.url << '"';
}

class UrlPolicyTest : public testing::TestWithParam<UrlCase> {};

TEST_P(UrlPolicyTest, AllowsHttpsAnywhereAndPlainHttpOnlyToLoopback) {
  const engine::UrlCheck check = engine::CheckServerUrl(GetParam().url);
  EXPECT_EQ(check.allowed, GetParam().allowed) << GetParam().url << ": " << check.reason;
  EXPECT_EQ(check.reason.empty(), check.allowed) << "a refusal says why, an approval says nothing";
}

INSTANTIATE_TEST_SUITE_P(
    Addresses, UrlPolicyTest,
    testing::Values(
        UrlCase{"https://settings.example.com/v1/config", true},
        UrlCase{"HTTPS://Settings.Example.com:8443/", true},
        UrlCase{"https://203.0.113.7/config", true},
        UrlCase{"http://127.0.0.1:8080/settings", true}, UrlCase{"http://127.45.6.7/", true},
        UrlCase{"http://localhost:9000/x", true}, UrlCase{"http://LOCALHOST/", true},
        UrlCase{"http://[::1]:8080/", true}, UrlCase{"http://settings.example.com/", false},
        UrlCase{"http://128.0.0.1/", false}, UrlCase{"http://10.0.0.1/", false},
        UrlCase{"http://127.0.0.1.attacker.example/", false},
        UrlCase{"http://localhost.attacker.example/", false}, UrlCase{"http://[::2]/", false},
        UrlCase{"http://[::ffff:7f00:1]/", false}, UrlCase{"ftp://127.0.0.1/", false},
        UrlCase{"file:///etc/passwd", false}, UrlCase{"127.0.0.1:8080", false}, UrlCase{"", false},
        UrlCase{"not a url", false}, UrlCase{"https://", false},
        // The parser takes the first path segment for a host that was left out.
        UrlCase{"https:///client/access", false}, UrlCase{"http:///127.0.0.1/", false}));

class ServerOriginTest : public testing::TestWithParam<UrlCase> {};

// A path is appended to an origin: only a scheme, a host and a port may be in it, so that the
// request goes to that path of that host.
TEST_P(ServerOriginTest, AllowsOnlySchemeHostAndPort) {
  const engine::UrlCheck check = engine::CheckServerOrigin(GetParam().url);
  EXPECT_EQ(check.allowed, GetParam().allowed) << GetParam().url << ": " << check.reason;
  EXPECT_EQ(check.reason.empty(), check.allowed) << "a refusal says why, an approval says nothing";
  EXPECT_EQ(check.reason.find('\n'), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Origins, ServerOriginTest,
    testing::Values(
        UrlCase{"https://reports.example.com", true},
        UrlCase{"HTTPS://Reports.Example.com:8443", true},
        UrlCase{"https://reports.example.com/", true}, UrlCase{"http://127.0.0.1:8080", true},
        UrlCase{"http://localhost", true}, UrlCase{"http://[::1]:9000/", true},
        UrlCase{"https://203.0.113.7:1", true}, UrlCase{"https://h:65535", true},
        // No host: the fixed path would be read as one.
        UrlCase{"https://", false}, UrlCase{"https:///", false}, UrlCase{"https:///client", false},
        // Anything after the host moves the fixed path elsewhere.
        UrlCase{"http://127.0.0.1:8080?x=", false}, UrlCase{"http://127.0.0.1:8080/?x", false},
        UrlCase{"http://127.0.0.1:8080#top", false}, UrlCase{"https://example.com/v2", false},
        UrlCase{"https://example.com//", false}, UrlCase{"https://example.com\\x", false},
        UrlCase{"http://user@127.0.0.1:8080", false},
        UrlCase{"http://127.0.0.1:8080@example.com", false},
        // Hosts and ports that are not plainly written.
        UrlCase{"https://ex%61mple.com", false}, UrlCase{"https://exa mple.com", false},
        UrlCase{"https://[::1", false}, UrlCase{"https://[]", false},
        UrlCase{"https://[::1]x", false}, UrlCase{"http://127.0.0.1:", false},
        UrlCase{"http://127.0.0.1:0", false}, UrlCase{"http://127.0.0.1:65536", false},
        UrlCase{"http://127.0.0.1:80a", false}, UrlCase{"http://127.0.0.1:999999", false},
        UrlCase{"https://:443", false},
        // The address rule still holds.
        UrlCase{"http://reports.example.com", false}, UrlCase{"ftp://127.0.0.1", false},
        UrlCase{"127.0.0.1:8080", false}, UrlCase{"://127.0.0.1", false},
        UrlCase{"ht tp://127.0.0.1", false}, UrlCase{"", false}));

struct AddressCase {
  const char* text;
  bool loopback;
};

TEST(SocketAddress, OnlyTheLoopbackCounts) {
  const AddressCase cases[] = {
      {"127.0.0.1", true},        {"127.255.0.9", true}, {"::1", true},
      {"::ffff:127.0.0.1", true}, {"128.0.0.1", false},  {"10.0.0.1", false},
      {"0.0.0.0", false},         {"::", false},         {"::2", false},
      {"::ffff:10.0.0.1", false}, {"fe80::1", false},    {"192.0.2.2", false}};
  for (const AddressCase& c : cases) {
    SCOPED_TRACE(c.text);
    sockaddr_storage storage{};
    socklen_t length = 0;
    if (std::string(c.text).find(':') == std::string::npos) {
      auto* v4 = reinterpret_cast<sockaddr_in*>(&storage);
      v4->sin_family = AF_INET;
      ASSERT_EQ(inet_pton(AF_INET, c.text, &v4->sin_addr), 1);
      length = sizeof *v4;
    } else {
      auto* v6 = reinterpret_cast<sockaddr_in6*>(&storage);
      v6->sin6_family = AF_INET6;
      ASSERT_EQ(inet_pton(AF_INET6, c.text, &v6->sin6_addr), 1);
      length = sizeof *v6;
    }
    const auto* address = reinterpret_cast<const sockaddr*>(&storage);
    EXPECT_EQ(engine::IsLoopbackAddress(address, length), c.loopback);
    // A length too short for the family is never read past.
    EXPECT_FALSE(engine::IsLoopbackAddress(address, 2));
  }
}

}  // namespace
