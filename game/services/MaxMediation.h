// The game's ad layer over the ad SDK: starts the SDK with the application key, listens to its
// notifications once it is ready, loads and shows the interstitial and the rewarded video, and
// creates, shows and hides the banner. After a close it requests the next advert of the same
// kind and then tells the service hub; a failed load is requested again 3.0 s of game time
// later. It decides nothing about when adverts appear: that is the hub's pacing.
#pragma once

#include <string>
#include <string_view>

#include "engine/core/Component.h"
#include "engine/di/Container.h"
#include "engine/di/Required.h"

namespace platform {
class AdSdk;
struct AdIdentifiers;
struct AdReward;
}  // namespace platform

namespace game {

class ThirdPartyManager;

class MaxMediation : public engine::Component, public engine::Initializable {
 public:
  static constexpr float kLoadRetrySeconds = 3.0f;

  std::string_view TypeName() const override { return "MaxMediation"; }
  // Needs the hub, the ad SDK (platform::AdSdk) and the identifiers (platform::AdIdentifiers).
  void Inject(engine::Container& container) override;
  // Starts the ad SDK; called once by the container while the scene is composed.
  void Initialize() override;

  bool Initialized() const { return _initialized; }
  bool BannerShown() const { return _initialized && _bannerShown; }
  bool InterstialLoaded() const { return _initialized && _interstialLoaded; }
  bool RvLoaded() const { return _initialized && _rvLoaded; }

  void LoadInterstitial();
  // True when an interstitial was ready and is now asked to show; false requests nothing.
  bool ShowInterstitial();
  void LoadRewardedAd();
  // Whether a rewarded video is loaded and could be shown now.
  bool RewardedAdReady() const;
  bool ShowRewardAds();
  void CreateBanner();
  void ShowBanner();
  // Hides the banner; BannerShown stays true.
  void HideBanner();
  void InitializeRewardedAds();

 private:
  void SetAdUnitIds();
  void OnSdkInitialized();
  void InitializeInterstitialAds();
  void OnInterstitialLoadedEvent(const std::string& adUnitId);
  void OnInterstitialFailedEvent(const std::string& adUnitId, int errorCode);
  void InterstitialFailedToDisplayEvent(const std::string& adUnitId, int errorCode);
  void OnInterstitialDismissedEvent(const std::string& adUnitId);
  void OnRewardedAdLoadedEvent(const std::string& adUnitId);
  void OnRewardedAdDismissedEvent(const std::string& adUnitId);
  void OnRewardedAdFailedEvent(const std::string& adUnitId, int errorCode);
  void OnRewardedAdFailedToDisplayEvent(const std::string& adUnitId, int errorCode);
  void OnRewardedAdReceivedRewardEvent(const std::string& adUnitId,
                                       const platform::AdReward& reward);

  engine::Required<ThirdPartyManager> _thirdPartyManager;
  engine::Required<platform::AdSdk> sdk_;
  engine::Required<const platform::AdIdentifiers> identifiers_;
  std::string _sdkKey;
  std::string _interstitialAdUnitId;
  std::string _rewardAdUnitId;
  std::string _bannerAdUnitId;
  bool _initialized = false;
  bool _bannerShown = false;
  bool _interstialLoaded = false;
  bool _rvLoaded = false;
};

}  // namespace game
