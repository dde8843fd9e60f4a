// A composed game on the real assets around the service hub and the ad layer, with the outside
// services replaced by doubles that record what they are asked and let a test deliver their
// notifications. Frames are 1/16 s, exact in binary, so countdowns and delays land on exact
// frames.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "../../support/TempDir.h"
#include "../support/GameFixture.h"
#include "engine/assets/ComponentRegistry.h"
#include "engine/core/Object.h"
#include "engine/core/Scene.h"
#include "engine/di/Container.h"
#include "game/feedback/VibrationsHandler.h"
#include "game/hub/DataManager.h"
#include "game/hub/GameManager.h"
#include "game/services/MaxMediation.h"
#include "game/services/ThirdPartyManager.h"
#include "platform/ads/AdSdk.h"
#include "platform/browser/BrowserOpener.h"
#include "platform/social/SocialSdk.h"

namespace servicestest {

inline constexpr float kFrame = 1.0f / 16.0f;

// The three unit ids differ, so a recorded call shows which one was passed: aa for interstitials,
// bb for rewarded adverts and cc for the banner.
inline const platform::AdIdentifiers kIds{std::string(43, 'K') + std::string(43, '_'),
                                          "00000000000000aa", "00000000000000bb",
                                          "00000000000000cc"};

// Every call is recorded in order into a shared journal, as "ad:<Operation>"; the readiness of
// each kind is set by the test.
class FakeAdSdk final : public platform::AdSdk {
 public:
  // The journal is held by reference and has to outlive this object. Sharing it is what lets ad
  // calls be ordered against entries from elsewhere.
  explicit FakeAdSdk(std::vector<std::string>& journal) : journal_(journal) {}

  void AddInitializedHandler(InitializedHandler h) override {
    Keep("AddInitializedHandler", init, std::move(h));
  }
  void SetSdkKey(std::string_view key) override { Note("SetSdkKey " + std::string(key)); }
  void Initialize() override { Note("Initialize"); }
  // Unlike the two readiness queries below, this one leaves no journal entry, so asking it does
  // not disturb a comparison.
  bool IsInitialized() const override { return initialized; }

  void AddInterstitialLoadedHandler(AdUnitHandler h) override {
    Keep("AddInterstitialLoaded", isLoaded, std::move(h));
  }
  void AddInterstitialLoadFailedHandler(AdErrorHandler h) override {
    Keep("AddInterstitialLoadFailed", isLoadFailed, std::move(h));
  }
  void AddInterstitialDisplayFailedHandler(AdErrorHandler h) override {
    Keep("AddInterstitialDisplayFailed", isDisplayFailed, std::move(h));
  }
  void AddInterstitialHiddenHandler(AdUnitHandler h) override {
    Keep("AddInterstitialHidden", isHidden, std::move(h));
  }
  void AddRewardedLoadedHandler(AdUnitHandler h) override {
    Keep("AddRewardedLoaded", rvLoaded, std::move(h));
  }
  void AddRewardedHiddenHandler(AdUnitHandler h) override {
    Keep("AddRewardedHidden", rvHidden, std::move(h));
  }
  void AddRewardedLoadFailedHandler(AdErrorHandler h) override {
    Keep("AddRewardedLoadFailed", rvLoadFailed, std::move(h));
  }
  void AddRewardedDisplayFailedHandler(AdErrorHandler h) override {
    Keep("AddRewardedDisplayFailed", rvDisplayFailed, std::move(h));
  }
  void AddRewardedReceivedRewardHandler(RewardHandler h) override {
    Keep("AddRewardedReward", rvReward, std::move(h));
  }

  void LoadInterstitial(std::string_view id) override {
    Note("LoadInterstitial " + std::string(id));
  }
  bool IsInterstitialReady(std::string_view) const override {
    // The interface makes this query const while Note() is not, hence the cast. The unit id is
    // left out of the entry.
    const_cast<FakeAdSdk*>(this)->Note("IsInterstitialReady");
    return interstitialReady;
  }
  // Showing is only noted: readiness stays as the test set it and no hidden or failed notice
  // follows. A test that wants one fires it itself.
  void ShowInterstitial(std::string_view id) override {
    Note("ShowInterstitial " + std::string(id));
  }
  void LoadRewardedAd(std::string_view id) override { Note("LoadRewardedAd " + std::string(id)); }
  bool IsRewardedAdReady(std::string_view) const override {
    const_cast<FakeAdSdk*>(this)->Note("IsRewardedAdReady");
    return rewardedReady;
  }
  void ShowRewardedAd(std::string_view id) override { Note("ShowRewardedAd " + std::string(id)); }
  // A position other than BottomCenter is written as " ?", which makes a comparison with the
  // expected entry fail visibly.
  void CreateBanner(std::string_view id, platform::BannerPosition position) override {
    Note("CreateBanner " + std::string(id) +
         (position == platform::BannerPosition::BottomCenter ? " BottomCenter" : " ?"));
  }
  void ShowBanner(std::string_view id) override { Note("ShowBanner " + std::string(id)); }
  void HideBanner(std::string_view id) override { Note("HideBanner " + std::string(id)); }

  // A new game: the handlers of the previous one are dropped.
  void Reset() {
    // Clears flags and handlers but not the journal, which belongs to the fixture.
    initialized = interstitialReady = rewardedReady = false;
    init.clear();
    isLoaded.clear(), isHidden.clear(), rvLoaded.clear(), rvHidden.clear();
    isLoadFailed.clear(), isDisplayFailed.clear(), rvLoadFailed.clear(), rvDisplayFailed.clear();
    rvReward.clear();
  }

  // Delivering notifications, as the real SDK would from its update.
  void FireInitialized() {
    // The flag is set before the handlers run, so one that asks IsInitialized() already gets true.
    // Handlers may register in the other lists during this loop, as the ad layer does, but adding
    // to init here would invalidate the iteration.
    initialized = true;
    for (auto& h : init) h(platform::AdSdkConfiguration{});
  }
  // Static and generic over the list, so a test can also fire copies it took earlier. An empty
  // list does nothing.
  template <class Handlers, class... Args>
  static void Fire(const Handlers& handlers, const Args&... args) {
    for (const auto& h : handlers) h(args...);
  }

  bool initialized = false;
  bool interstitialReady = false;
  bool rewardedReady = false;
  std::vector<InitializedHandler> init;
  // Lists beginning with "is" are filled by the interstitial registrations, those beginning with
  // "rv" by the rewarded ones.
  std::vector<AdUnitHandler> isLoaded, isHidden, rvLoaded, rvHidden;
  std::vector<AdErrorHandler> isLoadFailed, isDisplayFailed, rvLoadFailed, rvDisplayFailed;
  std::vector<RewardHandler> rvReward;

 private:
  // The prefix separates SDK calls from the "state:" entries in the same journal; AdCalls() strips
  // it again.
  void Note(std::string call) { journal_.push_back("ad:" + std::move(call)); }
  template <class List, class Handler>
  void Keep(const char* call, List& list, Handler handler) {
    Note(call);
    list.push_back(std::move(handler));
  }
  std::vector<std::string>& journal_;
};

struct LoggedEvent {
  std::string name;
  platform::AppEventParameters parameters;
};

class FakeSocialSdk final : public platform::SocialSdk {
 public:
  // Forwards with an empty visibility callback, so both ways of starting are counted and stored in
  // one place.
  void Init(InitCallback onInit) override { InitWithVisibility(std::move(onInit), {}); }
  void InitWithVisibility(InitCallback onInit, VisibilityCallback onVisibility) override {
    // The callbacks are kept and not called, so the test decides when start-up completes. It also
    // has to set initialized itself, and a second start replaces the callbacks of the first.
    ++inits;
    onInitComplete = std::move(onInit);
    onVisibilityChanged = std::move(onVisibility);
  }
  bool IsInitialized() const override { return initialized; }
  // The callback is dropped, so a caller never gets an answer from this double.
  void FetchDeferredAppLinkData(AppLinkCallback) override {}
  void ActivateApp() override { ++activations; }
  void LogAppEvent(std::string_view name, std::optional<double> valueToSum,
                   const platform::AppEventParameters& parameters) override {
    // Checked inside the double, so it covers each event in any test that uses it. The check is
    // not fatal, and the event is still recorded.
    EXPECT_FALSE(valueToSum.has_value()) << "the game's events carry no value to sum";
    // The name arrives as a view, so it is copied into a string that stays valid after the call.
    events.push_back({std::string(name), parameters});
  }

  bool initialized = false;
  int inits = 0;
  int activations = 0;
  InitCallback onInitComplete;
  VisibilityCallback onVisibilityChanged;
  std::vector<LoggedEvent> events;
};

// The haptics handler with every trigger recorded instead of played.
class RecordingVibrations : public game::VibrationsHandler {
 public:
  // The same name is used to register the type and to place it in the scene text; the three have
  // to agree.
  std::string_view TypeName() const override { return "RecordingVibrations"; }
  void TriggerDefault() override { heard.push_back("Default"); }
  void TriggerVibrate() override { heard.push_back("Vibrate"); }
  void TriggerSelection() override { heard.push_back("Selection"); }
  void TriggerSuccess() override { heard.push_back("Success"); }
  void TriggerWarning() override { heard.push_back("Warning"); }
  void TriggerFailure() override { heard.push_back("Failure"); }
  void TriggerLightImpact() override { heard.push_back("LightImpact"); }
  void TriggerMediumImpact() override { heard.push_back("MediumImpact"); }
  void TriggerHeavyImpact() override { heard.push_back("HeavyImpact"); }
  // Haptics go into a list of their own, so their order relative to ad calls and state changes is
  // not recorded.
  std::vector<std::string> heard;
};

// The game is built by Compose() and not in SetUp(), because tests choose the stage and interval.
// Until Compose() has run, game_ and the pointers taken from it are null.
class ServicesFixture : public ::testing::Test {
 protected:
  // Composes the game around a scene of the hub, the ad layer and the recording haptics, with
  // the stored interval and stage set before the first frame.
  void Compose(int32_t stage = 0, int32_t interval = 30) {
    // Has to come before the game is composed: composing registers new handlers, which a later
    // reset would throw away.
    ads_.Reset();
    {
      // The enclosing block ends the stream's life, so the file is flushed and closed before the
      // game reads it.
      std::ofstream scene(dir_ / "scene.json");
      scene << R"([
        {"name": "Installer", "components": [{"type": "GameInstaller"}]},
        {"name": "Main Camera", "components": [{"type": "MainCam"}]},
        {"name": "Audio", "components": [{"type": "AudioHandler"}]},
        {"name": "Services", "components": [
          {"type": "ThirdPartyManager"}, {"type": "MaxMediation"}, {"type": "RecordingVibrations"}]},
        {"name": "Stages", "components": [{"type": "StageManager"}]}
      ])";
    }
    testsupport::GameConfig config = testsupport::RealAssetsConfig(dir_ / "data");
    config.sceneFile = dir_ / "scene.json";
    // The scene loader finds component types by registered name, so the recording type has to be
    // added before the scene above can be loaded.
    config.registerComponents = [](engine::ComponentRegistry& registry) {
      registry.Register<RecordingVibrations>("RecordingVibrations");
    };
    // The game gets plain pointers to the fixture's members, which therefore have to live as long
    // as the game does.
    config.adSdk = &ads_;
    config.adIdentifiers = &ids_;
    config.socialSdk = &social_;
    config.browser = &browser_;
    game_ = testsupport::ComposeGame(config);
    ASSERT_TRUE(game_);
    Data().InterstitialInterval(interval);
    Data().CurrentStage(stage);
    // These addresses belong to objects of the composed game and dangle once game_ is reset or
    // replaced.
    hub_ = &game_->GetContainer().Resolve<game::ThirdPartyManager>();
    ads_layer_ = &game_->GetContainer().Resolve<game::MaxMediation>();
    haptics_ = dynamic_cast<RecordingVibrations*>(
        &game_->GetContainer().Resolve<game::VibrationsHandler>());
    ASSERT_NE(haptics_, nullptr) << "the game bound another haptics handler than the scene's";
    // Subscribed after composition, so states emitted while composing leave no entry. From here on
    // state changes and ad calls share one journal.
    stateSubscription_ = Manager().gameStateSubject.Subscribe([this](game::GameStates s) {
      journal_.push_back("state:" + std::string(game::ToString(s)));
    });
  }

  // This accessor and the two below dereference game_, so they may be used only between Compose()
  // and a reset of the game.
  engine::Scene& Scene() { return game_->GetScene(); }
  game::GameManager& Manager() { return game_->GetGameManager(); }
  game::DataManager& Data() { return game_->GetContainer().Resolve<game::DataManager>(); }
  void Frames(int count) {
    // At time scale 1, 16 frames are one second of game time; a count of 0 runs nothing.
    for (int i = 0; i < count; ++i) Scene().Frame(kFrame);
  }
  // The journal entries since the last call.
  std::vector<std::string> TakeJournal() { return std::exchange(journal_, {}); }
  // Takes the whole journal, so state entries are discarded as well: "ad:Initialize" comes back as
  // "Initialize", while "state:Lobby" is lost. A test that needs the order between the two has to
  // use TakeJournal().
  std::vector<std::string> AdCalls() {
    std::vector<std::string> calls;
    for (const std::string& entry : TakeJournal())
      if (entry.rfind("ad:", 0) == 0) calls.push_back(entry.substr(3));
    return calls;
  }

  testsupport::TempDir dir_;
  // Declared before ads_, which is constructed with a reference to it and is destroyed before it.
  std::vector<std::string> journal_;
  FakeAdSdk ads_{journal_};
  platform::AdIdentifiers ids_ = kIds;
  FakeSocialSdk social_;
  platform::RecordingBrowserOpener browser_;
  // Declared after the doubles, so it is destroyed before them and can still call them while it
  // shuts down.
  std::unique_ptr<testsupport::TestGame> game_;
  game::ThirdPartyManager* hub_ = nullptr;
  game::MaxMediation* ads_layer_ = nullptr;
  RecordingVibrations* haptics_ = nullptr;
  // Declared after game_, so at the end of a test it is released first, while the subject it
  // listens to still exists, unless the test has reset the game itself.
  engine::Subscription stateSubscription_;
};

}  // namespace servicestest
