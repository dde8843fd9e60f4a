#include "game/services/ThirdPartyManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "ServicesFixture.h"

namespace servicestest {
namespace {

using game::GameStates;
using game::SubGameStates;
using Params = platform::AppEventParameters;

// Adds to the shared fixture the callbacks with which the ad SDK reports a closed advert. They
// work without an advert on screen, which lets a test restart the countdown directly.
class ServiceHub : public ServicesFixture {
 protected:
  // Closes an interstitial the way the ad layer reports it.
  void CloseInterstitial() { FakeAdSdk::Fire(ads_.isHidden, kIds.interstitialAdUnitId); }
  void CloseRewarded() { FakeAdSdk::Fire(ads_.rvHidden, kIds.rewardAdUnitId); }
  std::vector<std::string> EventNames() const {
    std::vector<std::string> names;
    for (const auto& e : social_.events) names.push_back(e.name);
    return names;
  }
};

// An advert is blocked while the remaining time is above zero. From 30 s, 472 frames of 1/16 s
// leave 0.5 s and 8 more leave exactly 0; these steps are exact in floating point, which is why
// zero can be compared with EXPECT_EQ.
TEST_F(ServiceHub, TheCountdownBlocksUntilThirtySecondsAfterTheLastClose) {
  Compose();
  Frames(1);
  ads_.FireInitialized();
  ads_.interstitialReady = true;
  CloseInterstitial();  // the countdown starts over here
  EXPECT_FLOAT_EQ(hub_->RemainedIsTime(), 30.0f);
  // Empties the journal of the start and the close, so that the empty ad calls below speak for the
  // refused attempt alone.
  TakeJournal();

  Frames(472);  // 29.5 s
  EXPECT_FLOAT_EQ(hub_->RemainedIsTime(), 0.5f);
  EXPECT_FALSE(hub_->TryShowInterstial());
  EXPECT_EQ(AdCalls(), std::vector<std::string>{}) << "the ad layer is not even asked";

  Frames(8);  // 30 s: exactly 0 lets an advert through
  EXPECT_EQ(hub_->RemainedIsTime(), 0.0f);
  ads_.interstitialReady = false;
  EXPECT_FALSE(hub_->TryShowInterstial()) << "nothing ready: what the ad layer says";
  ads_.interstitialReady = true;
  EXPECT_TRUE(hub_->TryShowInterstial());
  // The first question belongs to the attempt with nothing ready, which stops there; the second
  // belongs to the attempt that goes on to show.
  EXPECT_EQ(AdCalls(), (std::vector<std::string>{"IsInterstitialReady", "IsInterstitialReady",
                                                 "ShowInterstitial 00000000000000aa"}));
  EXPECT_EQ(hub_->RemainedIsTime(), 0.0f) << "showing does not restart the countdown";

  // One more second takes the countdown from 0 to about -1. No close was reported after the first
  // advert, so nothing has restarted it and the second attempt passes as well.
  Frames(16);
  EXPECT_LT(hub_->RemainedIsTime(), 0.0f) << "no lower bound";
  EXPECT_TRUE(hub_->TryShowInterstial());
}

TEST_F(ServiceHub, TheCountdownStandsStillWhileTheGameIsHidden) {
  Compose();
  // The callback is invoked below, so the test has to stop here if the hub never set it.
  ASSERT_TRUE(social_.onVisibilityChanged) << "the hub asked to hear the game being hidden";
  Frames(1);
  const float before = hub_->RemainedIsTime();
  social_.onVisibilityChanged(false);
  EXPECT_EQ(Scene().GetClock().GetTimeScale(), 0.0f);
  // These frames would be 10 s of play. With the time scale at 0 they add nothing, so the
  // countdown must be equal to the last bit, not merely close.
  Frames(160);
  EXPECT_EQ(hub_->RemainedIsTime(), before);
  social_.onVisibilityChanged(true);
  EXPECT_EQ(Scene().GetClock().GetTimeScale(), 1.0f);
  // Sixteen frames are 1 s: the countdown goes on from where it stood and does not catch up on the
  // hidden time.
  Frames(16);
  EXPECT_FLOAT_EQ(hub_->RemainedIsTime(), before - 1.0f);
}

TEST_F(ServiceHub, StartsTheSocialSdkOrReportsAnActivation) {
  Compose();
  EXPECT_EQ(social_.inits, 1);
  EXPECT_EQ(social_.activations, 0);
  social_.onInitComplete();  // completed, but not initialised: nothing, no retry
  EXPECT_EQ(social_.activations, 0);
  social_.initialized = true;
  social_.onInitComplete();
  EXPECT_EQ(social_.activations, 1);

  // An SDK already initialised when the hub is created only hears the activation.
  game_.reset();
  // The game is gone before the fake is replaced, so the old hub no longer uses it. The new fake
  // starts with zero counts and without the old hub's callbacks.
  social_ = FakeSocialSdk{};
  social_.initialized = true;
  Compose();
  EXPECT_EQ(social_.inits, 0);
  EXPECT_EQ(social_.activations, 1);
}

// The set of adverts grows with the stored stage: an interstitial from the beginning, a rewarded
// video from stage 1, a banner created and shown from stage 2. Stage 9 shows that nothing more is
// added later.
TEST_F(ServiceHub, AdvertsArePreparedStepByStepAsTheStoredStageGrows) {
  const std::string interstitial = "LoadInterstitial 00000000000000aa";
  const std::string rewarded = "LoadRewardedAd 00000000000000bb";
  const std::string create = "CreateBanner 00000000000000cc BottomCenter";
  const std::string show = "ShowBanner 00000000000000cc";
  struct Case {
    int32_t stage;
    std::vector<std::string> calls;
  };
  // A stored stage below zero is refused and read as stage 0.
  const Case cases[] = {{-1, {interstitial}},
                        {0, {interstitial}},
                        {1, {interstitial, rewarded}},
                        {2, {interstitial, rewarded, create, show}},
                        {9, {interstitial, rewarded, create, show}}};
  for (const Case& c : cases) {
    SCOPED_TRACE("stage " + std::to_string(c.stage));
    // The earlier game is destroyed before the next is composed with another stored stage, so each
    // case has a hub that has requested nothing yet.
    game_.reset();
    Compose(c.stage);
    Frames(1);
    ads_.FireInitialized();
    // Drops what the start and the SDK's initialisation recorded, leaving only the requests that
    // the Lobby state causes.
    TakeJournal();
    Manager().gameStateSubject.Emit(GameStates::Lobby);
    EXPECT_EQ(AdCalls(), c.calls);
    Manager().gameStateSubject.Emit(GameStates::Lobby);
    Manager().gameStateSubject.Emit(GameStates::InGameNext);
    Manager().gameStateSubject.Emit(GameStates::Result);
    EXPECT_EQ(AdCalls(), std::vector<std::string>{}) << "once requested, never again";

    // Before the ad SDK is ready the flags read false, so every Lobby and InGameNext asks again;
    // those requests count once it is ready.
    game_.reset();
    Compose(c.stage);
    Frames(1);
    TakeJournal();
    Manager().gameStateSubject.Emit(GameStates::Lobby);
    EXPECT_EQ(AdCalls(), c.calls);
    // The full set is expected a second time, the banner's creation included, because no request
    // has been noted as done yet.
    Manager().gameStateSubject.Emit(GameStates::InGameNext);
    EXPECT_EQ(AdCalls(), c.calls);
    ads_.FireInitialized();
    TakeJournal();
    // Nothing was requested after the SDK became ready, so silence here shows that the earlier
    // requests were taken into account.
    Manager().gameStateSubject.Emit(GameStates::Lobby);
    EXPECT_EQ(AdCalls(), std::vector<std::string>{});
  }
}

TEST_F(ServiceHub, AClosedInterstitialRestartsTheCountdownThenTheStageThenLogs) {
  Compose(3);
  Frames(1);
  ads_.FireInitialized();
  // With the single frame above this makes 481 frames, a little over 30 s, so the countdown has
  // run out and the attempt below can pass.
  Frames(480);
  ads_.interstitialReady = true;
  ASSERT_TRUE(hub_->TryShowInterstial());
  TakeJournal();
  CloseInterstitial();
  const auto journal = TakeJournal();
  ASSERT_GE(journal.size(), 2u);
  // Only the load has a fixed place in the journal. The state change is searched for, because
  // other entries may lie between them.
  EXPECT_EQ(journal[0], "ad:LoadInterstitial 00000000000000aa")
      << "the next load is under way first";
  EXPECT_NE(std::find(journal.begin(), journal.end(), "state:InGameNext"), journal.end());
  EXPECT_EQ(Manager().GameState(), GameStates::InGame) << "the next stage started inside the close";
  EXPECT_FLOAT_EQ(hub_->RemainedIsTime(), 30.0f);
  // The close logs one event and no more. It carries the stage the player was on, 3, and the count
  // after it was raised from 0 to 1, the same value that is then found in the store.
  ASSERT_EQ(social_.events.size(), 1u);
  EXPECT_EQ(social_.events[0].name, "ads_is");
  EXPECT_EQ(social_.events[0].parameters,
            (Params{{"id", Data().UserKey()}, {"ad_count", "1"}, {"stage", "3"}}))
      << "the first interstitial of an installation counts 1";
  EXPECT_EQ(Data().ISShowCount(), 1);
}

TEST_F(ServiceHub, ARewardedCloseAtStageFourSkipsToStageFiveThroughTheLobby) {
  Compose(4);
  Frames(1);
  ads_.FireInitialized();
  // A count already in the store shows that the close adds to it: 6 becomes 7, both in the event
  // and in the store.
  Data().RVShowCount(6);
  // Lets one second pass, so that the 30 s found at the end can only come from a restart of the
  // countdown by the rewarded close.
  Frames(16);
  ads_.rewardedReady = true;
  ASSERT_TRUE(hub_->TryShowReward());
  TakeJournal();
  CloseRewarded();
  ASSERT_EQ(social_.events.size(), 1u);
  EXPECT_EQ(social_.events[0].name, "ads_rv");
  // The event names stage 4, the one being skipped, although the stored stage is 5 by the time the
  // close returns: the event is put together before the stage is raised.
  EXPECT_EQ(social_.events[0].parameters,
            (Params{{"id", Data().UserKey()}, {"rv_count", "7"}, {"stage", "4"}}));
  EXPECT_EQ(Data().RVShowCount(), 7);
  EXPECT_EQ(Data().CurrentStage(), 5);
  const auto journal = TakeJournal();
  ASSERT_FALSE(journal.empty());
  EXPECT_EQ(journal.front(), "ad:LoadRewardedAd 00000000000000bb");
  EXPECT_NE(std::find(journal.begin(), journal.end(), "state:Lobby"), journal.end());
  EXPECT_EQ(Manager().GameState(), GameStates::Lobby);
  EXPECT_FLOAT_EQ(hub_->RemainedIsTime(), 30.0f);
}

// What the failure panel asks before it offers the skip: a video ready and none on screen.
TEST_F(ServiceHub, ARewardIsReadyOnlyWhileTheAdLayerHasOneAndNoneIsOnScreen) {
  Compose(4);
  Frames(1);
  EXPECT_FALSE(hub_->IsRewardReady()) << "the ad network has not started";
  ads_.rewardedReady = true;
  EXPECT_FALSE(hub_->IsRewardReady()) << "nor reported itself ready";
  ads_.FireInitialized();
  EXPECT_TRUE(hub_->IsRewardReady());
  ASSERT_TRUE(hub_->TryShowReward());
  EXPECT_FALSE(hub_->IsRewardReady()) << "one is on screen";
  CloseRewarded();
  // The close has already taken the video off the screen, so the false below comes from the ad
  // layer having no video.
  ads_.rewardedReady = false;
  EXPECT_FALSE(hub_->IsRewardReady());
}

TEST_F(ServiceHub, NothingReadyMeansNoSkipNoEventNoChange) {
  Compose(4);
  Frames(1);
  ads_.FireInitialized();
  // The SDK is initialised but no video is marked ready. The refusal must leave no trace, neither
  // an event nor a raised stage.
  EXPECT_FALSE(hub_->TryShowReward());
  EXPECT_TRUE(social_.events.empty());
  EXPECT_EQ(Data().CurrentStage(), 4);
}

// Success logs "try" and then "clear", both with stage 7, and raises the stage to 8 afterwards.
// The failure that follows therefore logs its single "try" with stage 8.
TEST_F(ServiceHub, AClearedStageLogsTryThenClearAndAFailureOnlyTry) {
  Compose(7);
  Frames(1);
  Manager().gameStateSubject.Emit(GameStates::InGame);
  Manager().subGameStateSubject.Emit(SubGameStates::InGame_Success);
  // A copy of the key, since the stored one is replaced further down and the first two events must
  // be compared with the old value.
  const std::string id = Data().UserKey();
  ASSERT_EQ(social_.events.size(), 2u);
  EXPECT_EQ(social_.events[0].name, "try");
  EXPECT_EQ(social_.events[0].parameters, (Params{{"id", id}, {"stage", "7"}}));
  EXPECT_EQ(social_.events[1].name, "clear");
  EXPECT_EQ(social_.events[1].parameters, (Params{{"id", id}, {"stage", "7"}}));
  EXPECT_EQ(Data().CurrentStage(), 8) << "raised after the events";

  // A user key replaced (remotely) goes out from the next event on.
  Data().UserKey("replaced-key");
  Manager().subGameStateSubject.Emit(SubGameStates::InGame_Fail);
  ASSERT_EQ(social_.events.size(), 3u);
  EXPECT_EQ(social_.events[2].name, "try");
  EXPECT_EQ(social_.events[2].parameters, (Params{{"id", "replaced-key"}, {"stage", "8"}}));

  hub_->FBCpClickLog("kite_drift");
  EXPECT_EQ(social_.events.back().name, "cp");
  EXPECT_EQ(social_.events.back().parameters, (Params{{"cp", "kite_drift"}}));
  // The stage is logged as it was passed in: a negative number goes out unchanged, and the stored
  // stage of 8 plays no part.
  hub_->FBGameTryLog(-12);
  EXPECT_EQ(social_.events.back().parameters, (Params{{"id", "replaced-key"}, {"stage", "-12"}}));
}

TEST_F(ServiceHub, VibrationOffBlocksEveryTriggerAndOnLetsTheNextThrough) {
  Compose();
  Frames(1);
  game::ThirdPartyManager& hub = *hub_;
  const std::pair<std::function<void()>, const char*> triggers[] = {
      {[&] { hub.TriggerLightImpact(); }, "LightImpact"},
      {[&] { hub.TriggerMediumImpact(); }, "MediumImpact"},
      {[&] { hub.TriggerHeavyImpact(); }, "HeavyImpact"},
      {[&] { hub.TriggerSuccess(); }, "Success"},
      {[&] { hub.TriggerFailure(); }, "Failure"},
      {[&] { hub.TriggerDefault(); }, "Default"},
      {[&] { hub.TriggerSelection(); }, "Selection"},
      {[&] { hub.TriggerWarning(); }, "Warning"}};
  hub_->hapticDisabled.Set(!hub_->hapticDisabled.Value());
  EXPECT_TRUE(Data().DisabledHaptic()) << "stored before the flip returns";
  // Forgets anything felt during the start or the flip itself, so that the check covers just the
  // triggers that follow.
  haptics_->heard.clear();
  for (const auto& trigger : triggers) trigger.first();
  Manager().gameStateSubject.Emit(GameStates::InGame);  // the state machine's Selection too
  EXPECT_EQ(haptics_->heard, std::vector<std::string>{});

  hub_->hapticDisabled.Set(!hub_->hapticDisabled.Value());
  EXPECT_FALSE(Data().DisabledHaptic());
  for (const auto& trigger : triggers) {
    // Clearing before each trigger makes the check exact: one call gives one effect under its own
    // name, with nothing left over from the trigger before.
    haptics_->heard.clear();
    trigger.first();
    EXPECT_EQ(haptics_->heard, std::vector<std::string>{trigger.second});
  }
  hub_->soundDisabled.Set(true);
  EXPECT_TRUE(Data().DisabledSound());
}

TEST_F(ServiceHub, TheStoredSwitchesAreLoadedAndWrittenBackAtStart) {
  Compose();
  // Composing alone writes neither switch. They appear in the store with the first frame, even
  // though the player has not touched them.
  EXPECT_FALSE(Data().HasKey("disabledSound"));
  EXPECT_FALSE(Data().HasKey("disabledHaptic"));
  Frames(1);
  EXPECT_TRUE(Data().HasKey("disabledSound") && Data().HasKey("disabledHaptic"))
      << "both switches are in the store from the first start on";
  EXPECT_FALSE(hub_->soundDisabled.Value());

  // Written straight to the store and not through the hub's switches, so the next run can learn of
  // them only by loading.
  Data().DisabledSound(true);
  Data().DisabledHaptic(true);
  game_.reset();
  Compose();  // the same data folder: the next run of the game
  EXPECT_FALSE(hub_->hapticDisabled.Value()) << "loaded at start, not at creation";
  // The first frame runs the start code, which takes the stored values over; before it, the hub
  // still holds its defaults.
  Frames(1);
  EXPECT_TRUE(hub_->soundDisabled.Value());
  EXPECT_TRUE(hub_->hapticDisabled.Value());
  hub_->TriggerMediumImpact();
  EXPECT_EQ(haptics_->heard, std::vector<std::string>{});
}

// A display failure is handled like a close in two respects: the next advert is loaded first and
// the game moves on to the next stage. It differs in that no event is logged and the countdown is
// not restarted.
TEST_F(ServiceHub, AnInterstitialThatFailsToDisplayLetsTheGameGoOn) {
  Compose(2);
  Frames(1);
  ads_.FireInitialized();
  Frames(480);
  ads_.interstitialReady = true;
  Manager().gameStateSubject.Emit(GameStates::Result);
  ASSERT_TRUE(hub_->TryShowInterstial());
  TakeJournal();
  FakeAdSdk::Fire(ads_.isDisplayFailed, kIds.interstitialAdUnitId,
                  platform::AdErrorCode::kDisplayFailed);
  const auto journal = TakeJournal();
  ASSERT_FALSE(journal.empty());
  EXPECT_EQ(journal.front(), "ad:LoadInterstitial 00000000000000aa");
  EXPECT_NE(std::find(journal.begin(), journal.end(), "state:InGameNext"), journal.end())
      << "the result screen does not wait for a close that never comes";
  EXPECT_EQ(Manager().GameState(), GameStates::InGame);
  EXPECT_TRUE(social_.events.empty()) << "no close, no ads_is";
  EXPECT_LE(hub_->RemainedIsTime(), 0.0f) << "the next result may try again";

  // A failure the hub did not start changes nothing.
  FakeAdSdk::Fire(ads_.isDisplayFailed, kIds.interstitialAdUnitId,
                  platform::AdErrorCode::kDisplayFailed);
  // Looks for the prefix "state:" at position 0 of each entry. The ad layer may still record calls
  // of its own, so the journal need not be empty; it just must not hold a state change.
  for (const std::string& entry : TakeJournal())
    EXPECT_EQ(entry.rfind("state:", 0), std::string::npos) << entry;
}

// The failure reaches subscribers through a subject of its own, while the stage stays at 4 and no
// event goes out, so a video that was never seen earns no skip.
TEST_F(ServiceHub, ARewardedVideoThatFailsToDisplayGrantsNothingAndSaysSo) {
  Compose(4);
  Frames(1);
  ads_.FireInitialized();
  ads_.rewardedReady = true;
  int failures = 0;
  auto subscription = hub_->rewardVideoFailedSubject.Subscribe([&](engine::Unit) { ++failures; });
  ASSERT_TRUE(hub_->TryShowReward());
  FakeAdSdk::Fire(ads_.rvDisplayFailed, kIds.rewardAdUnitId, platform::AdErrorCode::kDisplayFailed);
  EXPECT_EQ(failures, 1);
  EXPECT_EQ(Data().CurrentStage(), 4);
  EXPECT_TRUE(social_.events.empty());
  // The first report ended the showing, so the same report again finds no video put up by the hub
  // and must not notify a second time.
  FakeAdSdk::Fire(ads_.rvDisplayFailed, kIds.rewardAdUnitId, platform::AdErrorCode::kDisplayFailed);
  EXPECT_EQ(failures, 1) << "only for a video the hub put up";
}

// Each address ends in one of two records: the https one is opened, the file one is refused.
// ShowRateUs is called between them and the checks and adds to neither.
TEST_F(ServiceHub, SocialLinksOpenInTheBrowserAndOnlyWebAddresses) {
  Compose();
  hub_->OpenSocialURL("https://social.example.com/popfield");
  hub_->OpenSocialURL("file:///etc/passwd");
  hub_->ShowRateUs();
  EXPECT_EQ(browser_.opened, std::vector<std::string>{"https://social.example.com/popfield"});
  EXPECT_EQ(browser_.refused, std::vector<std::string>{"file:///etc/passwd"});
}

}  // namespace
}  // namespace servicestest
