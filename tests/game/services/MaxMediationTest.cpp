/*
 * Checks how the ad layer talks to the ad SDK: what it asks for at start, when it begins to
 * listen, how it reloads after a close, a failed load or a failed display, and what reaches the
 * hub. A test composes a game, fires SDK notifications by hand and compares the recorded calls.
 * Reading the journal also empties it, so a comparison covers only what happened since the
 * previous read. Delays are counted in frames of 1/16 s.
 */
#include "game/services/MaxMediation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ServicesFixture.h"

namespace servicestest {
namespace {

using game::GameStates;

class AdLayer : public ServicesFixture {
 protected:
  // The SDK can be reported ready only after composition, because that is when the ad layer
  // registers for the notice. The final read throws away the start-up calls and registrations, so
  // a test begins with an empty journal.
  void ComposeReady() {
    Compose(2);
    Frames(1);
    ads_.FireInitialized();
    TakeJournal();
  }
  // Frames until the ad layer makes `call`; -1 when it does not within `limit` frames.
  int FramesUntilCall(const std::string& call, int limit = 200) {
    for (int frame = 1; frame <= limit; ++frame) {
      Frames(1);
      // Each read empties the journal, so other calls made while waiting are lost to the test. A
      // call already in the journal on entry is reported as frame 1.
      for (const std::string& made : AdCalls())
        if (made == call) return frame;
    }
    return -1;
  }
};

TEST_F(AdLayer, StartsTheSdkAtCompositionAndListensOnceItIsReady) {
  Compose();
  EXPECT_EQ(AdCalls(), (std::vector<std::string>{"AddInitializedHandler",
                                                 "SetSdkKey " + kIds.sdkKey, "Initialize"}))
      << "no advert is requested at start";
  ads_layer_->LoadInterstitial();
  ads_layer_->LoadRewardedAd();
  ads_layer_->ShowBanner();
  EXPECT_FALSE(ads_layer_->Initialized());
  EXPECT_FALSE(ads_layer_->InterstialLoaded())
      << "false until the SDK is ready, whatever was asked";
  EXPECT_FALSE(ads_layer_->RvLoaded());
  EXPECT_FALSE(ads_layer_->BannerShown());
  EXPECT_EQ(AdCalls(), (std::vector<std::string>{"LoadInterstitial 00000000000000aa",
                                                 "LoadRewardedAd 00000000000000bb",
                                                 "ShowBanner 00000000000000cc"}))
      << "requests before that still go to the SDK";

  // No loaded notice is fired here, yet the flags turn true. They stand for requests made, held
  // back until the SDK is ready, and not for adverts that have arrived.
  ads_.FireInitialized();
  EXPECT_EQ(AdCalls(), (std::vector<std::string>{
                           "AddInterstitialLoaded", "AddInterstitialLoadFailed",
                           "AddInterstitialDisplayFailed", "AddInterstitialHidden",
                           "AddRewardedLoaded", "AddRewardedHidden", "AddRewardedLoadFailed",
                           "AddRewardedDisplayFailed", "AddRewardedReward"}));
  EXPECT_TRUE(ads_layer_->Initialized());
  EXPECT_TRUE(ads_layer_->InterstialLoaded());
  EXPECT_TRUE(ads_layer_->RvLoaded());
  EXPECT_TRUE(ads_layer_->BannerShown());
}

TEST_F(AdLayer, AShowWithNothingReadyReturnsFalseAndRequestsNothing) {
  ComposeReady();
  EXPECT_FALSE(ads_layer_->ShowInterstitial());
  EXPECT_FALSE(ads_layer_->ShowRewardAds());
  EXPECT_EQ(AdCalls(), (std::vector<std::string>{"IsInterstitialReady", "IsRewardedAdReady"}));
  // The double does not become ready by being asked to load, so the test sets readiness itself.
  ads_.interstitialReady = ads_.rewardedReady = true;
  EXPECT_TRUE(ads_layer_->ShowInterstitial());
  EXPECT_TRUE(ads_layer_->ShowRewardAds());
  EXPECT_EQ(AdCalls(),
            (std::vector<std::string>{"IsInterstitialReady", "ShowInterstitial 00000000000000aa",
                                      "IsRewardedAdReady", "ShowRewardedAd 00000000000000bb"}));
}

TEST_F(AdLayer, AClosedInterstitialIsReloadedBeforeTheHubHearsOfIt) {
  ComposeReady();
  FakeAdSdk::Fire(ads_.isHidden, kIds.interstitialAdUnitId);
  const auto journal = TakeJournal();
  // Guards both the first element and begin() + 1 below.
  ASSERT_GE(journal.size(), 2u);
  EXPECT_EQ(journal[0], "ad:LoadInterstitial 00000000000000aa");
  // Everything the hub's InGameNext sets off (the state machine's nested InGame included) comes
  // after the load request.
  EXPECT_NE(std::find(journal.begin() + 1, journal.end(), "state:InGameNext"), journal.end());
}

TEST_F(AdLayer, FailedLoadsAreRequestedAgainEveryThreeSecondsOfGameTime) {
  struct Kind {
    const char* name;
    // Points at the double's own handler list, so one loop can drive both kinds of advert.
    std::vector<platform::AdSdk::AdErrorHandler>* failed;
    std::string id;
    std::string call;
  };
  ComposeReady();
  const Kind kinds[] = {
      {"interstitial", &ads_.isLoadFailed, kIds.interstitialAdUnitId,
       "LoadInterstitial 00000000000000aa"},
      {"rewarded", &ads_.rvLoadFailed, kIds.rewardAdUnitId, "LoadRewardedAd 00000000000000bb"}};
  for (const Kind& kind : kinds) {
    SCOPED_TRACE(kind.name);
    for (int failure = 0; failure < 3; ++failure) {
      FakeAdSdk::Fire(*kind.failed, kind.id, platform::AdErrorCode::kNoFill);
      EXPECT_EQ(FramesUntilCall(kind.call), 48)
          << "3.0 s at 16 frames a second, failure " << failure;
      // 100 frames are 6.25 s, long enough for two more waits of 3 s, so a timer that kept
      // repeating would be caught.
      EXPECT_EQ(FramesUntilCall(kind.call, 100), -1) << "one request per failure";
    }
    // The wait is in game time: a hidden game does not retry.
    FakeAdSdk::Fire(*kind.failed, kind.id, platform::AdErrorCode::kNoFill);
    // Frames still run at time scale 0, but game time stands still. After the scale is restored
    // the full 48 frames are needed, which shows that none of the 100 frozen ones counted.
    Scene().GetClock().SetTimeScale(0);
    EXPECT_EQ(FramesUntilCall(kind.call, 100), -1);
    Scene().GetClock().SetTimeScale(1);
    EXPECT_EQ(FramesUntilCall(kind.call), 48);
  }
}

TEST_F(AdLayer, AFailedDisplayIsReloadedAtOnceWithoutTellingTheHub) {
  ComposeReady();
  ads_.interstitialReady = true;
  ASSERT_TRUE(ads_layer_->ShowInterstitial());  // asked directly, not through the hub's pacing
  TakeJournal();
  FakeAdSdk::Fire(ads_.isDisplayFailed, kIds.interstitialAdUnitId,
                  platform::AdErrorCode::kDisplayFailed);
  FakeAdSdk::Fire(ads_.rvDisplayFailed, kIds.rewardAdUnitId, platform::AdErrorCode::kDisplayFailed);
  // The whole journal is compared, not just the ad calls, so a state change sent by the hub would
  // make this fail.
  EXPECT_EQ(TakeJournal(), (std::vector<std::string>{"ad:LoadInterstitial 00000000000000aa",
                                                     "ad:LoadRewardedAd 00000000000000bb"}));
  EXPECT_EQ(Data().ISShowCount(), 0);
}

TEST_F(AdLayer, LoadedNoticesAndRewardsChangeNothing) {
  ComposeReady();
  FakeAdSdk::Fire(ads_.isLoaded, kIds.interstitialAdUnitId);
  FakeAdSdk::Fire(ads_.rvLoaded, kIds.rewardAdUnitId);
  FakeAdSdk::Fire(ads_.rvReward, kIds.rewardAdUnitId, platform::AdReward{"stage_skip", 1});
  // An empty journal rules out both new ad requests and state changes.
  EXPECT_EQ(TakeJournal(), std::vector<std::string>{});
  EXPECT_EQ(Data().CurrentStage(), 2) << "the skip comes with the close alone";
}

TEST_F(AdLayer, TheBannerStaysCountedAsShownAfterItIsHidden) {
  ComposeReady();
  Manager().gameStateSubject.Emit(GameStates::Lobby);  // stage 2: the hub creates and shows it
  EXPECT_TRUE(ads_layer_->BannerShown());
  TakeJournal();
  ads_layer_->HideBanner();
  // The flag records that the banner was once shown. Hiding does not clear it, and the hub's
  // behaviour at the next lobby rests on that.
  EXPECT_TRUE(ads_layer_->BannerShown());
  EXPECT_EQ(AdCalls(), std::vector<std::string>{"HideBanner 00000000000000cc"});
  Manager().gameStateSubject.Emit(GameStates::Lobby);
  EXPECT_EQ(AdCalls(), std::vector<std::string>{}) << "so the hub never shows it again";
}

TEST_F(AdLayer, NoticesAfterTheSceneIsGoneAreDropped) {
  ComposeReady();
  // Copies of the handlers stand for an SDK that still holds its callbacks when the game is
  // destroyed. They are called after the ad layer is gone, so they have to notice that themselves.
  // With the game alive, each of the two notices would have led to a new load request.
  auto hidden = ads_.isHidden;
  auto failed = ads_.rvLoadFailed;
  game_.reset();
  FakeAdSdk::Fire(hidden, kIds.interstitialAdUnitId);
  FakeAdSdk::Fire(failed, kIds.rewardAdUnitId, platform::AdErrorCode::kNoFill);
  EXPECT_EQ(AdCalls(), std::vector<std::string>{});
}

}  // namespace
}  // namespace servicestest
