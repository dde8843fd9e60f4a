#include "engine/net/UrlPolicy.h"

#include <gtest/gtest.h>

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
    testing::Values(UrlCase{"https://settings.example.com/v1/config", true},
                    UrlCase{"HTTPS://Settings.Example.com:8443/", true},
                    UrlCase{"https://203.0.113.7/config", true},
                    UrlCase{"http://127.0.0.1:8080/settings", true},
                    UrlCase{"http://127.45.6.7/", true}, UrlCase{"http://localhost:9000/x", true},
                    UrlCase{"http://LOCALHOST/", true}, UrlCase{"http://[::1]:8080/", true},
                    UrlCase{"http://settings.example.com/", false},
                    UrlCase{"http://128.0.0.1/", false}, UrlCase{"http://10.0.0.1/", false},
                    UrlCase{"http://127.0.0.1.attacker.example/", false},
                    UrlCase{"http://localhost.attacker.example/", false},
                    UrlCase{"http://[::2]/", false}, UrlCase{"http://[::ffff:7f00:1]/", false},
                    UrlCase{"ftp://127.0.0.1/", false}, UrlCase{"file:///etc/passwd", false},
                    UrlCase{"127.0.0.1:8080", false}, UrlCase{"", false},
                    UrlCase{"not a url", false}, UrlCase{"https://", false}));

}  // namespace
