/*
 * Drives remote settings fetches against an HTTP server inside the test process and checks what is
 * stored, what the completion handlers are told and how many warning lines reach standard error.
 * The fixture scripts the server's next answer, starts a fetch, then polls the HTTP client until
 * it is idle; the handler it registered records the outcome for the test to compare. Tests that
 * check for rejection first store known values, so that any leak from a refused answer shows. The
 * last two tests build their own objects, because they need an address that is dead, empty or
 * refused.
 */
#include "platform/remote/HttpRemoteSettings.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/LoopbackHttpServer.h"

namespace {

using platform::HttpRemoteSettings;
using platform::RemoteValueType;
using testing::HasSubstr;
using testsupport::CannedAnswer;
using testsupport::LoopbackHttpServer;

struct Completion {
  bool updated;
  bool changed;
  int response;
  bool operator==(const Completion&) const = default;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// Completion for failures to print the fields.
void PrintTo(const Completion& c, std::ostream* out) {
  *out << "{updated " << c.updated << ", changed " << c.changed << ", " << c.response << "}";
}

// Counts newlines, so a last line without one is not counted; the tests take the result as the
// number of warnings.
std::size_t LineCount(const std::string& text) {
  return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

// Both limits stay below the 8 s the tests poll for, so a request that times out still completes
// within the poll.
engine::HttpOptions QuickOptions() {
  engine::HttpOptions options = HttpRemoteSettings::DefaultOptions();
  options.connectTimeout = std::chrono::milliseconds(2000);
  options.totalTimeout = std::chrono::milliseconds(3000);
  return options;
}

class HttpRemoteSettingsTest : public testing::Test {
 protected:
  HttpRemoteSettingsTest()
      : server_(CannedAnswer(500, "")),
        settings_(http_, server_.Url("/settings.json"), Schema(), QuickOptions()) {
    settings_.AddCompletionHandler([this](bool updated, bool changed, int response) {
      EXPECT_EQ(std::this_thread::get_id(), mainThread_);
      completions_.push_back({updated, changed, response});
    });
  }

  static platform::RemoteSchema Schema() {
    return {{"UserKey", RemoteValueType::String}, {"InterstitialInterval", RemoteValueType::Int32}};
  }

  // Answers the next fetch with `status` and `body`, and returns what the handlers were told.
  Completion FetchAnswered(int status, const std::string& body) {
    server_.SetHandler(CannedAnswer(status, body, "application/json"));
    // Taken before the fetch so that the checks below see exactly one new completion, however many
    // earlier fetches the test made.
    const std::size_t before = completions_.size();
    settings_.Fetch();
    EXPECT_EQ(completions_.size(), before) << "completion must wait for the main loop";
    EXPECT_TRUE(http_.PollUntilIdle(std::chrono::seconds(8)));
    EXPECT_EQ(completions_.size(), before + 1);
    // The expectations above do not stop the test, so an empty list can get here, and back() on it
    // would be undefined.
    return completions_.empty() ? Completion{} : completions_.back();
  }

  void ExpectHeld(const std::string& userKey, int interval) {
    EXPECT_TRUE(settings_.HasKey("UserKey"));
    EXPECT_EQ(settings_.GetString("UserKey"), userKey);
    EXPECT_TRUE(settings_.HasKey("InterstitialInterval"));
    EXPECT_EQ(settings_.GetInt("InterstitialInterval"), interval);
  }

  // Declaration order matters: the server must exist before its Url is asked for, and the client
  // before the settings that are given it. Destruction runs in reverse, so the settings go before
  // the client.
  const std::thread::id mainThread_ = std::this_thread::get_id();
  LoopbackHttpServer server_;
  engine::HttpClient http_;
  HttpRemoteSettings settings_;
  std::vector<Completion> completions_;
};

TEST_F(HttpRemoteSettingsTest, GoodAnswerIsAppliedAndTellsWhetherAnythingChanged) {
  EXPECT_FALSE(settings_.HasKey("UserKey"));
  const std::string both = R"({"UserKey": "u-123", "InterstitialInterval": 45, "Other": [1]})";
  EXPECT_EQ(FetchAnswered(200, both), (Completion{true, true, 200}));
  ExpectHeld("u-123", 45);
  EXPECT_FALSE(settings_.HasKey("Other")) << "keys outside the schema are ignored";

  // The same body again still counts as updated, but not as changed.
  EXPECT_EQ(FetchAnswered(200, both), (Completion{true, false, 200}));

  // A key the answer leaves out keeps its value.
  EXPECT_EQ(FetchAnswered(200, R"({"InterstitialInterval": 30})"), (Completion{true, true, 200}));
  // Only the interval moves, from 45 to 30; the user key survives from the first answer.
  ExpectHeld("u-123", 30);
  EXPECT_EQ(server_.Requests().back().target, "/settings.json");
}

TEST_F(HttpRemoteSettingsTest, NonOkStatusesApplyNothing) {
  FetchAnswered(200, R"({"UserKey": "u-1", "InterstitialInterval": 60})");
  for (int status : {304, 500, 404}) {
    // The body is valid and differs from the held values, so the status alone must keep it out.
    EXPECT_EQ(FetchAnswered(status, R"({"UserKey": "other", "InterstitialInterval": 1})"),
              (Completion{false, false, status}));
    ExpectHeld("u-1", 60);
  }
}

TEST_F(HttpRemoteSettingsTest, BadBodiesAreFailedFetchesWithOneWarningAndNothingApplied) {
  FetchAnswered(200, R"({"UserKey": "u-1", "InterstitialInterval": 60})");
  // Several bodies pair a valid UserKey with a bad interval, so storing keys one by one before
  // checking them all would leave "x" behind. The two large integers lie one step outside the
  // int32 range at either end.
  const std::vector<std::string> bodies = {
      R"([{"UserKey": "x"}])",
      "not json at all",
      "",
      R"({"UserKey": "x", "InterstitialInterval": )",
      R"({"UserKey": 5, "InterstitialInterval": 10})",
      R"({"UserKey": "x", "InterstitialInterval": "10"})",
      R"({"UserKey": "x", "InterstitialInterval": 10.5})",
      R"({"UserKey": "x", "InterstitialInterval": 2147483648})",
      R"({"UserKey": "x", "InterstitialInterval": -2147483649})",
      R"({"UserKey": null})",
      // Nested past the depth limit, under a key the schema does not even read.
      R"({"UserKey": "x", "deep": )" + std::string(1000, '[') + std::string(1000, ']') + "}",
  };
  for (const std::string& body : bodies) {
    testing::internal::CaptureStderr();
    const Completion completion = FetchAnswered(200, body);
    const std::string warnings = testing::internal::GetCapturedStderr();
    // The server did answer 200; the handlers get kBadBodyResponse in place of that status.
    EXPECT_EQ(completion, (Completion{false, false, HttpRemoteSettings::kBadBodyResponse})) << body;
    EXPECT_EQ(LineCount(warnings), 1u) << body << "\n" << warnings;
    ExpectHeld("u-1", 60);
  }
}

TEST_F(HttpRemoteSettingsTest, Int32LimitsAreAccepted) {
  FetchAnswered(200, R"({"InterstitialInterval": -2147483648})");
  // The literal 2147483648 does not fit an int, so it takes a wider type and the comparison is
  // made in that type without overflow.
  EXPECT_EQ(settings_.GetInt("InterstitialInterval"), -2147483648);
  FetchAnswered(200, R"({"InterstitialInterval": 2147483647})");
  EXPECT_EQ(settings_.GetInt("InterstitialInterval"), 2147483647);
}

TEST_F(HttpRemoteSettingsTest, HandlersRunInRegistrationOrder) {
  std::vector<int> order;
  settings_.AddCompletionHandler([&](bool, bool, int) { order.push_back(2); });
  settings_.AddCompletionHandler([&](bool, bool, int) { order.push_back(3); });
  // A status that applies nothing must still run every handler, hence two rounds of 2, 3 below.
  FetchAnswered(304, "");
  FetchAnswered(200, "{}");
  EXPECT_THAT(order, testing::ElementsAre(2, 3, 2, 3));
  EXPECT_EQ(completions_.size(), 2u);
}

TEST(HttpRemoteSettingsAddressTest, NoAnswerCompletesWithZero) {
  engine::HttpClient http;
  std::string url;
  {
    // The server is destroyed at the end of this block, which leaves a well-formed URL with no
    // server behind it.
    LoopbackHttpServer gone(CannedAnswer(200, "{}"));
    url = gone.Url("/");
  }
  HttpRemoteSettings settings(http, url, {{"UserKey", RemoteValueType::String}}, QuickOptions());
  std::vector<int> responses;
  settings.AddCompletionHandler([&](bool, bool, int response) { responses.push_back(response); });
  testing::internal::CaptureStderr();
  settings.Fetch();
  EXPECT_TRUE(http.PollUntilIdle(std::chrono::seconds(8)));
  EXPECT_EQ(LineCount(testing::internal::GetCapturedStderr()), 1u);
  EXPECT_THAT(responses, testing::ElementsAre(0));
}

TEST(HttpRemoteSettingsAddressTest, NoOrRefusedAddressMeansNoFetch) {
  LoopbackHttpServer server(CannedAnswer(200, R"({"UserKey": "x"})"));
  engine::HttpClient http;
  for (const std::string& address : {std::string(""), std::string("http://example.com/settings")}) {
    testing::internal::CaptureStderr();
    HttpRemoteSettings settings(http, address, {{"UserKey", RemoteValueType::String}});
    // The capture ends before Fetch, so the warning counted here comes from the constructor: none
    // for an empty address, one for the refused one.
    const std::string warnings = testing::internal::GetCapturedStderr();
    EXPECT_EQ(LineCount(warnings), address.empty() ? 0u : 1u) << warnings;
    EXPECT_FALSE(settings.HasAddress());
    bool completed = false;
    settings.AddCompletionHandler([&](bool, bool, int) { completed = true; });
    settings.Fetch();
    EXPECT_EQ(http.PendingCount(), 0u);
    // Gives a completion that was wrongly queued the chance to run before the check.
    for (int i = 0; i < 10; ++i) http.Poll();
    EXPECT_FALSE(completed);
  }
  EXPECT_TRUE(server.Requests().empty());
}

}  // namespace
