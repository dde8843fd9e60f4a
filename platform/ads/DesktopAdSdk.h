// The desktop stand-in of the ad SDK: it behaves like a real network seen from the game (a
// start-up delay, loads that arrive after a latency or fail with "no fill", display failures,
// full-screen adverts that cover the game until closed, a banner strip) and shows house adverts.
// Timing: driven by Update(realSeconds) once per frame from the main loop, in real (unscaled)
// seconds, as an outside SDK keeps running whatever the game's time scale. Every notification is
// delivered from Update, in the order its cause happened. Chance comes from the random generator
// it is given, so a seed gives the same adverts. The window draws Overlay() and Banner(); without
// a window (closeAutomatically) an advert closes itself after closeAfter seconds.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/ads/AdSdk.h"

namespace engine {
class Random;
}

namespace platform {

// One house advert: a promotion picture or clip (file paths), either or both set.
struct HouseAd {
  std::string picture;
  std::string clip;
};

struct DesktopAdSdkConfig {
  double initDelay = 0.5;           // seconds from Initialize() to ready
  double loadLatency = 1.0;         // seconds from a load request to its outcome
  double fillRate = 1.0;            // share of loads that get an advert, 0..1
  double displayFailureRate = 0.0;  // share of shows that fail to display, 0..1
  double closeAfter = 3.0;          // seconds an advert stays when it closes itself
  bool closeAutomatically = true;   // no player to press close (headless); false in a window
  double countdown = 5.0;           // seconds before the close control is offered
  AdReward reward{"skip", 1};       // what a rewarded video reports at the end of its countdown
  std::vector<HouseAd> houseAds;    // shown in turn; empty: a plain advert
  int bannerWidth = 320;            // reference pixels of the banner strip
  int bannerHeight = 50;
};

enum class AdFormat { Interstitial, Rewarded, Banner };
enum class AdAction { Loaded, LoadFailed, Shown, DisplayFailed, Rewarded, Hidden, Created };

// "interstitial", "rewarded", "banner"; "loaded", "load_failed", "shown", "display_failed",
// "rewarded", "hidden", "created" (the trace's words).
std::string_view ToString(AdFormat format);
std::string_view ToString(AdAction action);

// Something that happened, as it happened (before the notification is delivered).
struct AdEvent {
  AdFormat format = AdFormat::Interstitial;
  AdAction action = AdAction::Loaded;
  std::string adUnitId;
  int errorCode = 0;
};

// The full-screen advert on screen, for the window to draw over the game.
struct AdOverlay {
  AdFormat format = AdFormat::Interstitial;
  std::string adUnitId;
  HouseAd creative;          // empty when no house advert is configured
  size_t creativeIndex = 0;  // into DesktopAdSdkConfig::houseAds
  double shownFor = 0;       // seconds on screen
  double countdownLeft = 0;  // seconds until the close control is offered
  bool closeAvailable = false;
  bool rewardReported = false;
};

// The banner strip; drawn at `position` while shown.
struct BannerStrip {
  bool created = false;
  bool shown = false;
  BannerPosition position = BannerPosition::BottomCenter;
  std::string adUnitId;
  int width = 0;
  int height = 0;
};

class DesktopAdSdk final : public AdSdk {
 public:
  // `random` must outlive the SDK.
  DesktopAdSdk(DesktopAdSdkConfig config, engine::Random& random);

  void AddInitializedHandler(InitializedHandler handler) override;
  void SetSdkKey(std::string_view sdkKey) override;
  // A key of the wrong form is reported once through the error sink and the SDK never becomes
  // ready: no advert is ever shown, as with a real network that refuses the key.
  void Initialize() override;
  bool IsInitialized() const override { return initialized_; }

  void AddInterstitialLoadedHandler(AdUnitHandler handler) override;
  void AddInterstitialLoadFailedHandler(AdErrorHandler handler) override;
  void AddInterstitialDisplayFailedHandler(AdErrorHandler handler) override;
  void AddInterstitialHiddenHandler(AdUnitHandler handler) override;
  void AddRewardedLoadedHandler(AdUnitHandler handler) override;
  void AddRewardedHiddenHandler(AdUnitHandler handler) override;
  void AddRewardedLoadFailedHandler(AdErrorHandler handler) override;
  void AddRewardedDisplayFailedHandler(AdErrorHandler handler) override;
  void AddRewardedReceivedRewardHandler(RewardHandler handler) override;

  // Requests made while the SDK is starting are held and carried out once it is ready; before
  // Initialize() they fail with kNotInitialized. Badly formed ad units fail with kInvalidAdUnit;
  // a request for an ad unit that is already loading or loaded is ignored.
  void LoadInterstitial(std::string_view adUnitId) override;
  bool IsInterstitialReady(std::string_view adUnitId) const override;
  void ShowInterstitial(std::string_view adUnitId) override;
  void LoadRewardedAd(std::string_view adUnitId) override;
  bool IsRewardedAdReady(std::string_view adUnitId) const override;
  void ShowRewardedAd(std::string_view adUnitId) override;

  // Held while the SDK is starting (as loads are), ignored before Initialize().
  void CreateBanner(std::string_view adUnitId, BannerPosition position) override;
  void ShowBanner(std::string_view adUnitId) override;
  void HideBanner(std::string_view adUnitId) override;

  // Once per frame with the real seconds since the last call.
  void Update(double realSeconds);

  // The advert covering the game, if any. While it is set the game should take no touches.
  const std::optional<AdOverlay>& Overlay() const { return overlay_; }
  // The player's close control: closes the advert once its countdown has run out (true), or does
  // nothing (false). The hidden notification follows at the next Update.
  bool PressClose();
  const BannerStrip& Banner() const { return banner_; }
  const DesktopAdSdkConfig& Config() const { return config_; }

  // Sees every AdEvent at the moment it happens (for the trace).
  void SetEventListener(std::function<void(const AdEvent&)> listener);
  // Receives the one-line messages about bad settings; standard error by default.
  void SetErrorSink(std::function<void(const std::string&)> sink);

 private:
  struct Unit {
    bool loading = false;
    bool ready = false;
  };
  struct PendingLoad {
    AdFormat format;
    std::string adUnitId;
    double left;
    bool fills;
  };
  using UnitKey = std::pair<AdFormat, std::string>;

  void Load(AdFormat format, std::string_view adUnitId);
  bool IsReady(AdFormat format, std::string_view adUnitId) const;
  void Show(AdFormat format, std::string_view adUnitId);
  void AdvanceOverlay(double seconds);
  void ReportReward();
  void CloseOverlay();
  void Defer(std::function<void()> request);
  void QueueFailure(AdFormat format, AdAction action, std::string adUnitId, int errorCode);
  void Happened(AdFormat format, AdAction action, const std::string& adUnitId, int errorCode = 0);
  bool Chance(double rate);
  void ReportOnce(const std::string& key, const std::string& message);

  DesktopAdSdkConfig config_;
  engine::Random& random_;
  std::string sdkKey_;
  bool initializing_ = false;
  bool initialized_ = false;
  double initElapsed_ = 0;

  std::vector<InitializedHandler> initializedHandlers_;
  std::vector<AdUnitHandler> interstitialLoaded_, interstitialHidden_;
  std::vector<AdErrorHandler> interstitialLoadFailed_, interstitialDisplayFailed_;
  std::vector<AdUnitHandler> rewardedLoaded_, rewardedHidden_;
  std::vector<AdErrorHandler> rewardedLoadFailed_, rewardedDisplayFailed_;
  std::vector<RewardHandler> rewardedReward_;

  std::map<UnitKey, Unit> units_;
  std::vector<PendingLoad> loads_;
  std::vector<std::function<void()>> notifications_;  // delivered by the next Update
  std::vector<std::function<void()>> beforeReady_;    // requests made while starting
  std::optional<AdOverlay> overlay_;
  size_t nextCreative_ = 0;
  BannerStrip banner_;

  std::function<void(const AdEvent&)> listener_;
  std::function<void(const std::string&)> errorSink_;
  std::vector<std::string> reported_;
};

}  // namespace platform
