/*
 * Drives Tavilo::Referrer through simulated application starts and checks when it becomes ready,
 * what it stores and what the report then carries. Most tests build an AppRun from a RunOptions
 * and step it frame by frame, with a recording SDK noting the scene time of each IsInitialized
 * call. A stored network number suppresses the search, while a deferred app link can still fill in
 * the network after readiness. Tests that loop over cases make a fresh Device for each, because
 * stored values live in its data directory.
 */
#include "game/reporting/Referrer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "game/reporting/ReportingHarness.h"
#include "support/LoopbackHttpServer.h"

namespace {

using namespace reportingtest;
using Tavilo::Network;
using testing::ElementsAre;

class ReferrerTest : public testing::Test {
 protected:
  Device device_;
  LogCapture log_;
};

// The moments of the looks, in seconds after the first one.
std::vector<double> Relative(const std::vector<double>& looks) {
  std::vector<double> out;
  // front() is read only inside the loop, so an empty list gives an empty result. Looks at 0.1,
  // 1.1 and 2.1 become 0, 1 and 2.
  for (double t : looks) out.push_back(t - looks.front());
  return out;
}

TEST_F(ReferrerTest, ASocialSdkReadyAfter2Point5SecondsIsFoundAtTheLookAt3Seconds) {
  testsupport::LoopbackHttpServer server(testsupport::CannedAnswer(200, ""));
  RunOptions options;
  options.server = "http://127.0.0.1:" + std::to_string(server.Port());
  options.social = {2.5, ""};
  AppRun run(device_, options);

  // The identifiers are ready in the first frame; the report waits for the search.
  run.Step();
  EXPECT_TRUE(run.Ids().IsIdentifierReady());
  EXPECT_EQ(run.social.looks.size(), 1u);
  // Looks come one second apart: those at 0, 1 and 2 seconds find the SDK not yet initialised, and
  // the one at 3 is the first past 2.5. The loop stops right after the frame that made the fourth
  // look.
  while (run.social.looks.size() < 4) {
    EXPECT_FALSE(run.Refer().IsReferrerReady());
    EXPECT_EQ(run.http.PendingCount(), 0u);
    run.Step();
  }
  // Ready in the frame of the fourth look, and the report left in that same frame.
  EXPECT_TRUE(run.Refer().IsReferrerReady());
  EXPECT_EQ(run.social.fetches, 1);
  ASSERT_EQ(run.postTimes.size(), 1u);
  // Both values are read from the scene's unscaled time, so they agree exactly only if the look
  // and the post happened in one frame.
  EXPECT_DOUBLE_EQ(run.postTimes[0], run.social.looks.back());

  const std::vector<double> looks = Relative(run.social.looks);
  ASSERT_EQ(looks.size(), 4u);
  for (std::size_t i = 0; i < looks.size(); ++i) EXPECT_NEAR(looks[i], double(i), 1e-4);
  EXPECT_THAT(log_.debug, ElementsAre("find refer", "[ Invoke ] Referrer.FindFacebookRefer"));

  run.StepFor(3);
  EXPECT_EQ(run.social.looks.size(), 4u) << "the search is over";
}

TEST_F(ReferrerTest, ASocialSdkThatNeverInitialisesIsGivenUpAfterTheLookAt30Seconds) {
  RunOptions options;
  options.initSocial = false;
  AppRun run(device_, options);
  run.Step();
  // 31 looks are one at the start plus one for each of the seconds 1 to 30. The 40 second limit
  // ends the test if looks stop coming, where the loop would otherwise never finish.
  while (run.social.looks.size() < 31) {
    ASSERT_FALSE(run.Refer().IsReferrerReady()) << "after " << run.social.looks.size() << " looks";
    ASSERT_LT(run.scene.Time().unscaledTime, 40);
    run.Step();
  }
  EXPECT_TRUE(run.Refer().IsReferrerReady()) << "ready right after the 31st look";
  const std::vector<double> looks = Relative(run.social.looks);
  EXPECT_NEAR(looks.back(), 30.0, 1e-3);
  for (std::size_t i = 1; i < looks.size(); ++i) EXPECT_NEAR(looks[i] - looks[i - 1], 1.0, 1e-4);

  run.StepFor(5);
  EXPECT_EQ(run.social.looks.size(), 31u);
  EXPECT_EQ(run.social.fetches, 0);
  EXPECT_FALSE(run.Refer().Network().has_value());
}

TEST_F(ReferrerTest, AStoredReferrerIsReadyInTheFirstFrameWithoutASearch) {
  RunOptions options;
  options.beforeStart = [](engine::PreferenceStore& prefs) {
    // beforeStart runs in AppRun's constructor before the root exists, so the Referrer meets the
    // value at its own start. 1 is the number of Network::Facebook.
    prefs.SetInt(Tavilo::Referrer::referrer, 1);
  };
  AppRun run(device_, options);
  run.Step();
  EXPECT_TRUE(run.Refer().IsReferrerReady());
  EXPECT_EQ(run.Refer().Network(), Network::Facebook);
  EXPECT_EQ(run.Refer().ReferrerContent, "");
  EXPECT_TRUE(run.social.looks.empty());
  EXPECT_THAT(log_.debug, testing::Contains("No refer"));
  EXPECT_THAT(log_.debug, testing::Not(testing::Contains("find refer")));
}

TEST_F(ReferrerTest, TheDeferredAppLinkStoresTheNetworkEvenAfterReadiness) {
  RunOptions options;
  options.social = {0, "https://promo.example/a"};
  AppRun run(device_, options);
  run.Step();
  EXPECT_TRUE(run.Refer().IsReferrerReady()) << "ready when the request is made";
  EXPECT_FALSE(run.Refer().Network().has_value());
  // Step updates the SDK before the scene, and the request was made during the previous scene
  // frame, so the link arrives in this step's update.
  run.Step();  // the answer
  EXPECT_EQ(run.Refer().Network(), Network::Facebook);
  EXPECT_EQ(run.prefs.GetInt(Tavilo::Referrer::referrer), 1);
  EXPECT_EQ(run.Refer().ReferrerContent, "https://promo.example/a");
}

TEST_F(ReferrerTest, AnswersWithoutATargetStoreNothing) {
  // A SDK whose answers the test writes.
  class AnsweringSdk : public platform::SocialSdk {
   public:
    explicit AnsweringSdk(platform::AppLinkResult answer) : answer_(std::move(answer)) {}
    void Init(InitCallback) override {}
    bool IsInitialized() const override { return true; }
    // Calls back before returning, so the request and its answer fall within the same frame and
    // one Frame call is enough.
    void FetchDeferredAppLinkData(AppLinkCallback callback) override { callback(answer_); }

   private:
    platform::AppLinkResult answer_;
  };
  // No target, an empty target, and a target that comes with an error: the error outweighs the
  // usable link.
  const std::vector<platform::AppLinkResult> answers = {
      {std::nullopt, ""},
      {std::string(), ""},
      {std::string("https://promo.example/a"), "the request failed"},
  };
  for (const platform::AppLinkResult& answer : answers) {
    Device device;
    engine::PreferenceStore prefs(device.dataDir.Path());
    engine::HttpClient http;
    ScriptedAdvertising advertising(false);
    AnsweringSdk social(answer);
    Tavilo::ReportingContext context{{prefs, http, device.device, advertising, device.package,
                                      device.locale, device.clock, social},
                                     {}};
    engine::Container container;
    container.BindInstance(context);
    engine::Scene scene;
    // The injector has to be in place before AddComponent, since the Referrer gets its context
    // through it.
    scene.SetInjector(container.MakeInjector());
    auto& referrer = scene.CreateObject("R").AddComponent<Tavilo::Referrer>();
    scene.Frame(kFrame);
    EXPECT_TRUE(referrer.IsReferrerReady());
    EXPECT_FALSE(prefs.HasKey(Tavilo::Referrer::referrer)) << answer.error;
    EXPECT_EQ(referrer.ReferrerContent, "");
  }
}

TEST_F(ReferrerTest, NetworkWritesNeverRemoveAStoredReferrer) {
  AppRun run(device_, {});
  Tavilo::Referrer& referrer = run.Refer();
  EXPECT_FALSE(referrer.Network().has_value());
  // Writing nullopt must not create the key in an empty store, and further down it must not erase
  // the stored 7 either.
  referrer.Network(std::nullopt);
  EXPECT_FALSE(run.prefs.HasKey(Tavilo::Referrer::referrer));
  referrer.Network(Network::Partner7);
  EXPECT_EQ(run.prefs.GetInt(Tavilo::Referrer::referrer), 7);
  referrer.Network(std::nullopt);
  EXPECT_EQ(referrer.Network(), Network::Partner7);
}

TEST_F(ReferrerTest, AStoredValueNamingNoNetworkIsKeptButSendsNoNetwork) {
  testsupport::LoopbackHttpServer server(testsupport::CannedAnswer(200, ""));
  for (std::int64_t stored : {std::int64_t{0}, std::int64_t{7}, std::int64_t{1} << 32}) {
    SCOPED_TRACE(stored);
    Device device;
    RunOptions options;
    options.server = "http://127.0.0.1:" + std::to_string(server.Port());
    options.beforeStart = [stored](engine::PreferenceStore& prefs) {
      prefs.SetInt(Tavilo::Referrer::referrer, stored);
    };
    // The server is shared by the runs and its request list keeps growing, so this count tells the
    // new run's report from earlier ones. Waiting for PendingCount 0 lets the answer be processed
    // before the checks.
    const std::size_t before = server.Requests().size();
    AppRun run(device, options);
    ASSERT_TRUE(run.StepUntil(
        [&] { return server.Requests().size() > before && run.http.PendingCount() == 0; }));
    EXPECT_TRUE(run.social.looks.empty()) << "a stored value means no search";
    const Form form = ParseForm(server.Requests().back().body);
    EXPECT_FALSE(Value(form, "network").has_value());
    EXPECT_FALSE(Value(form, "deeplink_content").has_value());
    EXPECT_EQ(run.prefs.GetInt(Tavilo::Referrer::referrer), stored);
  }
}

TEST(NetworkTest, NamesAreTheMembersInLowerCase) {
  EXPECT_EQ(Tavilo::NetworkName(Network::Facebook), "facebook");
  EXPECT_EQ(Tavilo::NetworkName(Network::Partner13), "partner13");
  // The casts make Network values that no enumerator names; these yield an empty string.
  EXPECT_EQ(Tavilo::NetworkName(static_cast<Network>(0)), "");
  EXPECT_EQ(Tavilo::NetworkName(static_cast<Network>(14)), "");
}

}  // namespace
