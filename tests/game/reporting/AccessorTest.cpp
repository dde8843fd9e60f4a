/*
 * Runs the access report against a scripted HTTP server on loopback and checks when it is sent,
 * what it contains and what its answer leaves in the preferences. A test composes an AppRun on a
 * device and steps it until the server has seen the expected posts. A success stores the date,
 * which silences later runs on that day and turns the next day's report from an install into an
 * access. A failure stores nothing and leads to a retry. Several runs on one Device share its
 * stored preferences and its clock, which is how restarts are imitated.
 */
#include "game/reporting/Accessor.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "engine/crypto/Digest.h"
#include "game/reporting/Identifier.h"
#include "game/reporting/Referrer.h"
#include "game/reporting/ReportingHarness.h"
#include "support/LoopbackHttpServer.h"

namespace {

using namespace reportingtest;
using testing::ElementsAre;
using testing::HasSubstr;
using testsupport::LoopbackHttpServer;
using testsupport::ReceivedRequest;
using testsupport::ServerConnection;

// The markers are negative so that they cannot be confused with an HTTP status in the same script.
constexpr int kDrop = -1;  // close the connection without an answer
constexpr int kHang = -2;  // accept and never answer

// Answers the requests in turn from a script; the last entry repeats.
class ScriptedServer {
 public:
  explicit ScriptedServer(std::vector<int> script = {200})
      : script_(std::move(script)),
        server_(
            [this](const ReceivedRequest&, ServerConnection& connection) { Answer(connection); }) {}

  std::string Address() const { return "http://127.0.0.1:" + std::to_string(server_.Port()); }
  std::vector<ReceivedRequest> Requests() const { return server_.Requests(); }
  std::size_t Count() const { return server_.Requests().size(); }
  // Asking for a request that has not arrived throws, which gtest reports as a failure of the
  // test.
  Form FormOf(std::size_t index) const { return ParseForm(Requests().at(index).body); }

  // Holds every answer until Release().
  void Hold() { held_ = true; }
  void Release() { held_ = false; }

 private:
  void Answer(ServerConnection& connection) {
    while (held_) {
      // Waits in short steps, so a held request notices when the connection can no longer wait and
      // then ends without an answer.
      if (!connection.Sleep(std::chrono::milliseconds(2))) return;
    }
    int action;
    {
      // Choosing an entry and moving on happen under one lock, so two requests handled at once
      // cannot take the same entry.
      std::lock_guard lock(mutex_);
      // The script must not be empty, since size() - 1 would wrap around. With {kDrop, 404, 500,
      // 200} a fifth request gets 200 again; with {500} every request fails.
      action = script_[std::min(next_, script_.size() - 1)];
      ++next_;
    }
    if (action == kDrop) return;
    if (action == kHang) {
      connection.WaitForStop();
      return;
    }
    connection.Send(testsupport::HttpAnswer(action, "whatever the server says"));
  }

  std::mutex mutex_;
  std::vector<int> script_;
  std::size_t next_ = 0;
  std::atomic<bool> held_{false};
  // Declared last, so the members Answer() uses exist before the server can call it and are
  // destroyed after the server.
  LoopbackHttpServer server_;
};

class AccessorTest : public testing::Test {
 protected:
  RunOptions Options(const ScriptedServer& server) {
    RunOptions options;
    options.server = server.Address();
    return options;
  }

  // Steps until `count` posts have come and gone.
  static bool StepUntilAnswered(AppRun& run, const ScriptedServer& server, std::size_t count) {
    // The count rises when a request arrives, even while its answer is held. Waiting for the
    // pending count to reach zero as well means that the client has dealt with the answer, so the
    // preferences can be checked next.
    return run.StepUntil([&] { return server.Count() >= count && run.http.PendingCount() == 0; });
  }

  Device device_;
  LogCapture log_;
};

TEST_F(AccessorTest, PostsTheFormFieldsInOrderUrlEncoded) {
  ScriptedServer server;
  RunOptions options = Options(server);
  options.server += "/";  // a trailing slash does not double the path's
  options.advertisingOffered = true;
  // Holds both non-ASCII bytes and the characters that separate form fields, so a missing escape
  // would either change the text or split it into extra fields.
  const std::string link =
      "https://promo.example/welcome?x=1&name=J\xC3\xBCrgen Gr\xC3\xBC\xC3\x9F";
  options.social = {0, link};
  AppRun run(device_, options);

  // The referrer search meets an initialised SDK at once; its answer arrives at the next update,
  // before the advertising identifier, so this run's report carries it.
  run.Step();
  run.Step();
  ASSERT_TRUE(run.Refer().IsReferrerReady());
  EXPECT_EQ(run.Refer().ReferrerContent, link);
  EXPECT_EQ(run.http.PendingCount(), 0u) << "no report before the identifiers are ready";
  ASSERT_TRUE(run.advertising.HasRequest());
  run.advertising.Answer("38400000-8cf0-11bd-b23e-10b96e40000d", true);
  ASSERT_TRUE(StepUntilAnswered(run, server, 1));

  ASSERT_EQ(server.Count(), 1u);
  const ReceivedRequest request = server.Requests()[0];
  EXPECT_EQ(request.method, "POST");
  EXPECT_EQ(request.target, "/client/access");
  EXPECT_EQ(request.headers.at("content-type"), "application/x-www-form-urlencoded");

  // The expected id is the MD5 of the device id followed by the time in whole seconds. Computing
  // it afterwards works as long as the device clock has not moved on since the id was made.
  const std::string cuid =
      engine::Md5Hex(std::string(kDeviceId) + std::to_string(EpochSeconds(device_.clock.Now())));
  EXPECT_EQ(ParseForm(request.body), (Form{{"cc", "GB"},
                                           {"platform", "android"},
                                           {"package_name", kPackage},
                                           {"cuid", cuid},
                                           {"idfv", kDeviceId},
                                           {"access_type", "install"},
                                           {"idfa", "38400000-8cf0-11bd-b23e-10b96e40000d"},
                                           {"network", "facebook"},
                                           {"deeplink_content", link}}));
  // UTF-8 bytes percent-encoded one by one; the link's own separators do not split the form.
  EXPECT_THAT(request.body,
              HasSubstr("deeplink_content=https%3A%2F%2Fpromo.example%2Fwelcome%3Fx%3D1%26name%3D"
                        "J%C3%BCrgen%20Gr%C3%BC%C3%9F"));
  EXPECT_EQ(run.prefs.GetString(Tavilo::Accessor::lastAccess), "2024-03-05");
}

TEST_F(AccessorTest, TrackingNotAllowedAndNoReferrerLeaveTheirFieldsOut) {
  ScriptedServer server;
  AppRun run(device_, Options(server));  // the desktop refuses the advertising identifier
  ASSERT_TRUE(StepUntilAnswered(run, server, 1));

  EXPECT_THAT(Names(server.FormOf(0)),
              ElementsAre("cc", "platform", "package_name", "cuid", "idfv", "access_type"));
  // The default of -1 tells a stored 0 from a key that was never written.
  EXPECT_EQ(run.prefs.GetInt(Tavilo::Identifier::trackingEnabled, -1), 0);
  EXPECT_FALSE(run.Ids().TrackingEnabled());
}

TEST_F(AccessorTest, TrackingAllowedWithoutAnIdentifierSendsAnEmptyIdfa) {
  ScriptedServer server;
  RunOptions options = Options(server);
  options.advertisingOffered = true;
  AppRun run(device_, options);
  run.Step();
  // Tracking is allowed but the identifier is empty, the opposite of the refused case above, where
  // the field is left out.
  run.advertising.Answer("", true);
  ASSERT_TRUE(StepUntilAnswered(run, server, 1));
  EXPECT_EQ(Value(server.FormOf(0), "idfa"), "");
}

TEST_F(AccessorTest, AStoredReferrerSendsTheNetworkWithAnEmptyDeepLink) {
  ScriptedServer server;
  RunOptions options = Options(server);
  options.social = {0, "https://promo.example/ignored"};
  options.beforeStart = [](engine::PreferenceStore& prefs) {
    // Set before the run starts, so the referrer counts as already found. The link offered in the
    // options is then never fetched, which leaves the network with an empty deep link.
    prefs.SetInt(Tavilo::Referrer::referrer, 1);
  };
  AppRun run(device_, options);
  ASSERT_TRUE(StepUntilAnswered(run, server, 1));

  const Form form = server.FormOf(0);
  EXPECT_THAT(Names(form), ElementsAre("cc", "platform", "package_name", "cuid", "idfv",
                                       "access_type", "network", "deeplink_content"));
  EXPECT_EQ(Value(form, "network"), "facebook");
  EXPECT_EQ(Value(form, "deeplink_content"), "");
  EXPECT_EQ(run.social.fetches, 0);
}

TEST_F(AccessorTest, InstallOnceThenNothingThatDayThenAccessTheNextDay) {
  ScriptedServer server;
  {
    AppRun first(device_, Options(server));
    ASSERT_TRUE(StepUntilAnswered(first, server, 1));
    EXPECT_EQ(Value(server.FormOf(0), "access_type"), "install");
  }
  // The calendar date decides, not the time passed. At 23:59:58 it is still 5 March and nothing is
  // sent; two seconds later, at midnight, the next report is due.
  device_.clock.Set(Utc(2024, 3, 5, 23, 59, 58));
  {
    AppRun sameDay(device_, Options(server));
    sameDay.StepFor(3);
    EXPECT_TRUE(sameDay.postTimes.empty());
  }
  device_.clock.Set(Utc(2024, 3, 6, 0, 0, 0));
  {
    AppRun nextDay(device_, Options(server));
    ASSERT_TRUE(StepUntilAnswered(nextDay, server, 2));
    EXPECT_EQ(Value(server.FormOf(1), "access_type"), "access");
    EXPECT_EQ(nextDay.prefs.GetString(Tavilo::Accessor::lastAccess), "2024-03-06");
  }
  EXPECT_EQ(server.Count(), 2u);
}

TEST_F(AccessorTest, AReportDecidedBeforeMidnightAndAnsweredAfterCountsForTheNewDay) {
  ScriptedServer server;
  server.Hold();
  device_.clock.Set(Utc(2024, 3, 5, 23, 59, 59));
  {
    AppRun run(device_, Options(server));
    // The request must have arrived before the clock moves, so that it is decided on 5 March and
    // answered on 6 March.
    ASSERT_TRUE(run.StepUntil([&] { return server.Count() == 1; }));
    device_.clock.Set(Utc(2024, 3, 6, 0, 0, 1));
    server.Release();
    ASSERT_TRUE(StepUntilAnswered(run, server, 1));
    EXPECT_EQ(Value(server.FormOf(0), "access_type"), "install");
    // The stored date is taken when the answer comes, not when the report was sent.
    EXPECT_EQ(run.prefs.GetString(Tavilo::Accessor::lastAccess), "2024-03-06");
  }
  // Had 5 March been stored, this run would send a second report for a day that is already
  // covered.
  device_.clock.Set(Utc(2024, 3, 6, 9, 0, 0));
  AppRun later(device_, Options(server));
  later.StepFor(3);
  EXPECT_TRUE(later.postTimes.empty());
  EXPECT_EQ(server.Count(), 1u);
}

TEST_F(AccessorTest, LostConnectionsAndErrorStatusesAreRetriedOneRealSecondApart) {
  ScriptedServer server({kDrop, 404, 500, 200});
  RunOptions options = Options(server);
  std::vector<long> answers;
  // An attempt whose connection is lost reports status 0, as the first entry of the expected list
  // shows.
  options.onAttemptAnswered = [&](long status) { answers.push_back(status); };
  AppRun run(device_, options);
  // With scaled time standing still, a retry that waited on it would never come due.
  run.scene.GetClock().SetTimeScale(0);  // the retries wait real time
  ASSERT_TRUE(StepUntilAnswered(run, server, 4));
  // Three more seconds would leave room for further attempts, so the count of four shows that a
  // success ends the retries.
  run.StepFor(3);

  ASSERT_EQ(server.Count(), 4u);
  for (std::size_t i = 1; i < 4; ++i) {
    EXPECT_EQ(server.Requests()[i].body, server.Requests()[0].body) << "the same form again";
  }
  ASSERT_EQ(run.postTimes.size(), 4u);
  for (std::size_t i = 1; i < run.postTimes.size(); ++i) {
    EXPECT_NEAR(run.postTimes[i] - run.postTimes[i - 1], 1.0, 1e-4) << "attempt " << i;
  }
  EXPECT_EQ(run.prefs.GetString(Tavilo::Accessor::lastAccess), "2024-03-05");
  EXPECT_THAT(answers, ElementsAre(0, 404, 500, 200));
}

TEST_F(AccessorTest, ElevenFailedAttemptsStoreNothingAndTheNextRunInstallsAgain) {
  ScriptedServer server({500});
  {
    AppRun run(device_, Options(server));
    // Eleven posts are the first attempt and ten retries, all answered by the repeated 500.
    ASSERT_TRUE(StepUntilAnswered(run, server, 11));
    // Much longer than the one-second gap, so a twelfth attempt would show up.
    run.StepFor(5);
    EXPECT_EQ(server.Count(), 11u);
    ASSERT_EQ(run.postTimes.size(), 11u);
    for (std::size_t i = 1; i < run.postTimes.size(); ++i) {
      EXPECT_NEAR(run.postTimes[i] - run.postTimes[i - 1], 1.0, 1e-4) << "attempt " << i;
    }
    EXPECT_FALSE(run.prefs.HasKey(Tavilo::Accessor::lastAccess));
  }
  ScriptedServer working;
  // The same device with a working server: no date was stored, so the report is still an install.
  AppRun next(device_, Options(working));
  ASSERT_TRUE(StepUntilAnswered(next, working, 1));
  EXPECT_EQ(Value(working.FormOf(0), "access_type"), "install");
}

TEST_F(AccessorTest, StatusesBelow400SucceedAndTheOthersAreRetried) {
  struct Case {
    int status;
    bool succeeds;
  };
  // 399 and 400 sit on either side of the limit. 302 counts as a success like any other status
  // below it.
  for (const Case c : {Case{200, true}, Case{204, true}, Case{302, true}, Case{399, true},
                       Case{400, false}, Case{404, false}, Case{500, false}, Case{503, false}}) {
    SCOPED_TRACE(c.status);
    // A fresh device for each case, because a date stored by an earlier success would keep the
    // next run silent.
    Device device;
    // The 200 is there for the retry. A case that succeeds at once never reaches it.
    ScriptedServer server({c.status, 200});
    RunOptions options;
    options.server = server.Address();
    AppRun run(device, options);
    ASSERT_TRUE(StepUntilAnswered(run, server, 1));
    EXPECT_EQ(run.prefs.HasKey(Tavilo::Accessor::lastAccess), c.succeeds);
    // Long enough for the retry that falls due after one second, so the server ends with two
    // requests after a failure and one after a success.
    run.StepFor(1.5);
    EXPECT_EQ(server.Count(), c.succeeds ? 1u : 2u);
  }
}

TEST_F(AccessorTest, AHungServerIsGivenUpAndRetried) {
  ScriptedServer server({kHang, 200});
  RunOptions options = Options(server);
  // Turns the hanging connection into a failed attempt after 300 milliseconds, so the second entry
  // of the script is reached quickly.
  options.http.totalTimeout = std::chrono::milliseconds(300);
  AppRun run(device_, options);
  ASSERT_TRUE(StepUntilAnswered(run, server, 2));
  EXPECT_EQ(run.prefs.GetString(Tavilo::Accessor::lastAccess), "2024-03-05");
}

TEST_F(AccessorTest, UnusableServerAddressesSendNothing) {
  struct Case {
    std::string address;
    bool refused;  // an error line; otherwise a debug line
  };
  // An empty address means that reporting is not set up, which is no error. The other addresses
  // are refused with a single error line.
  for (const Case& c :
       {Case{"", false}, Case{"http://example.com:8080", true}, Case{"http://10.1.2.3", true},
        Case{"ftp://127.0.0.1:21", true}, Case{"no address at all", true},
        // Not only an origin: the report would go to another host ("client") or path.
        Case{"https://", true}, Case{"https:///", true}, Case{"http://127.0.0.1:1?to=", true},
        Case{"http://127.0.0.1:1/other", true}, Case{"http://127.0.0.1:1#", true},
        Case{"http://me@127.0.0.1:1", true}}) {
    SCOPED_TRACE(c.address);
    Device device;
    LogCapture log;
    RunOptions options;
    options.server = c.address;
    AppRun run(device, options);
    run.StepFor(2);
    // The rest of the package did run, so the missing post is due to the address and not to a
    // scene that never started.
    EXPECT_TRUE(run.Refer().IsReferrerReady());
    EXPECT_TRUE(run.postTimes.empty());
    EXPECT_EQ(run.http.PendingCount(), 0u);
    EXPECT_FALSE(run.prefs.HasKey(Tavilo::Accessor::lastAccess));
    if (c.refused) {
      ASSERT_EQ(log.errors.size(), 1u);
      EXPECT_THAT(log.errors[0], HasSubstr("Reporting server address refused"));
    } else {
      EXPECT_TRUE(log.errors.empty());
      EXPECT_THAT(log.debug,
                  testing::Contains("Reporting server not set: no access report is sent."));
    }
  }
}

TEST(AccessorDateTest, ShortDateIsTheUtcCalendarDate) {
  EXPECT_EQ(Tavilo::Accessor::ShortDate(Utc(2024, 3, 5, 23, 59, 59)), "2024-03-05");
  EXPECT_EQ(Tavilo::Accessor::ShortDate(Utc(2024, 3, 6, 0, 0, 0)), "2024-03-06");
  EXPECT_EQ(Tavilo::Accessor::ShortDate(Utc(1999, 12, 31, 0, 0, 0)), "1999-12-31");
  // This moment is 3600 seconds before the epoch. Rounding the negative day count toward zero
  // would give 1970-01-01, so it has to be rounded down.
  EXPECT_EQ(Tavilo::Accessor::ShortDate(Utc(1969, 12, 31, 23, 0, 0)), "1969-12-31");
}

}  // namespace
