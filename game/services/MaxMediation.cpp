/*
 * Turns the ad SDK's asynchronous notifications into new load requests and calls on the hub.
 * Injection comes first, then Initialize starts the SDK, and its ready notification attaches the
 * advert handlers. From there interstitials and rewarded videos each run a loop: a load request, a
 * show when the hub asks, then a close or failed display that requests the next advert and reports
 * to the hub. The flags record what was requested; whether an advert can be shown is asked of the
 * SDK at that moment.
 */
#include "game/services/MaxMediation.h"

#include "engine/core/Handle.h"
#include "game/core/SomeUtils.h"
#include "game/services/ThirdPartyManager.h"
#include "platform/ads/AdSdk.h"

namespace game {

namespace {

// The SDK outlives the scene: a notification that comes after this component is gone is dropped.
template <class Member>
auto Guarded(MaxMediation* self, Member member) {
  // Holds a Ref instead of the raw pointer, and the generic arguments let one wrapper serve
  // handlers with different signatures.
  return [ref = engine::Ref<MaxMediation>(self), member](const auto&... args) {
    if (MaxMediation* target = ref.Get()) (target->*member)(args...);
  };
}

}  // namespace

void MaxMediation::Inject(engine::Container& container) {
  _thirdPartyManager.Resolve(container);
  sdk_.Resolve(container);
  identifiers_.Resolve(container);
  // The earliest moment the build settings can reach the component.
  _sdkKey = identifiers_->sdkKey;
  _SetAdUnitIds();
}

void MaxMediation::_SetAdUnitIds() {
  _interstitialAdUnitId = identifiers_->interstitialAdUnitId;
  _rewardAdUnitId = identifiers_->rewardAdUnitId;
  _bannerAdUnitId = identifiers_->bannerAdUnitId;
}

void MaxMediation::Initialize() {
  _SetAdUnitIds();
  // Registered before the SDK starts, so that even a very early ready notification finds its
  // handler; the key is set before the start too.
  sdk_->AddInitializedHandler(
      [ref = engine::Ref<MaxMediation>(this)](const platform::AdSdkConfiguration&) {
        if (MaxMediation* self = ref.Get()) self->_OnSdkInitialized();
      });
  sdk_->SetSdkKey(_sdkKey);
  sdk_->Initialize();
}

void MaxMediation::_OnSdkInitialized() {
  _InitializeInterstitialAds();
  _InitializeRewardedAds();
  // Set last: until here the status getters and RewardedAdReady answer false, whatever was
  // requested.
  _initialized = true;
}

void MaxMediation::_InitializeInterstitialAds() {
  sdk_->AddInterstitialLoadedHandler(Guarded(this, &MaxMediation::_OnInterstitialLoadedEvent));
  sdk_->AddInterstitialLoadFailedHandler(Guarded(this, &MaxMediation::_OnInterstitialFailedEvent));
  sdk_->AddInterstitialDisplayFailedHandler(
      Guarded(this, &MaxMediation::_InterstitialFailedToDisplayEvent));
  sdk_->AddInterstitialHiddenHandler(Guarded(this, &MaxMediation::_OnInterstitialDismissedEvent));
}

void MaxMediation::_InitializeRewardedAds() {
  sdk_->AddRewardedLoadedHandler(Guarded(this, &MaxMediation::_OnRewardedAdLoadedEvent));
  sdk_->AddRewardedHiddenHandler(Guarded(this, &MaxMediation::_OnRewardedAdDismissedEvent));
  sdk_->AddRewardedLoadFailedHandler(Guarded(this, &MaxMediation::_OnRewardedAdFailedEvent));
  sdk_->AddRewardedDisplayFailedHandler(
      Guarded(this, &MaxMediation::_OnRewardedAdFailedToDisplayEvent));
  sdk_->AddRewardedReceivedRewardHandler(
      Guarded(this, &MaxMediation::_OnRewardedAdReceivedRewardEvent));
}

void MaxMediation::LoadInterstitial() {
  // Marks the request, not the arrival. The hub reads it through InterstialLoaded to avoid asking
  // again; later requests come from the handlers below.
  _interstialLoaded = true;
  sdk_->LoadInterstitial(_interstitialAdUnitId);
}

bool MaxMediation::ShowInterstitial() {
  // The SDK is asked because _interstialLoaded stays true while a replacement is still loading.
  if (!sdk_->IsInterstitialReady(_interstitialAdUnitId)) return false;
  sdk_->ShowInterstitial(_interstitialAdUnitId);
  return true;
}

void MaxMediation::LoadRewardedAd() {
  _rvLoaded = true;
  sdk_->LoadRewardedAd(_rewardAdUnitId);
}

bool MaxMediation::RewardedAdReady() const {
  return _initialized && sdk_->IsRewardedAdReady(_rewardAdUnitId);
}

bool MaxMediation::ShowRewardAds() {
  if (!sdk_->IsRewardedAdReady(_rewardAdUnitId)) return false;
  sdk_->ShowRewardedAd(_rewardAdUnitId);
  return true;
}

void MaxMediation::CreateBanner() {
  sdk_->CreateBanner(_bannerAdUnitId, platform::BannerPosition::BottomCenter);
}

void MaxMediation::ShowBanner() {
  // Stays set after HideBanner, so the hub, which tests BannerShown, does not create a second
  // banner.
  _bannerShown = true;
  sdk_->ShowBanner(_bannerAdUnitId);
}

void MaxMediation::HideBanner() {
  sdk_->HideBanner(_bannerAdUnitId);
}

// Each kind has a single ad unit, so no handler looks at its arguments.

void MaxMediation::_OnInterstitialLoadedEvent(const std::string&) {}

void MaxMediation::_OnInterstitialFailedEvent(const std::string&, int) {
  // A retry that fails ends up here again, so requests repeat with no limit on their number until
  // one loads.
  SomeUtils::timer(*this, kLoadRetrySeconds, [this] { LoadInterstitial(); });
}

void MaxMediation::_InterstitialFailedToDisplayEvent(const std::string&, int) {
  LoadInterstitial();
  // The result screen waits for the close of an advert that will never close: the hub lets the
  // game go on instead.
  _thirdPartyManager->OnInterstitialFailedToDisplay();
}

void MaxMediation::_OnInterstitialDismissedEvent(const std::string&) {
  // Requested before the hub is told, because the hub's reaction moves the game on; the next
  // advert is on its way by then.
  LoadInterstitial();
  _thirdPartyManager->OnInterstitialShown();
}

void MaxMediation::_OnRewardedAdLoadedEvent(const std::string&) {}

void MaxMediation::_OnRewardedAdDismissedEvent(const std::string&) {
  LoadRewardedAd();
  _thirdPartyManager->OnRewardVideoShown();
}

void MaxMediation::_OnRewardedAdFailedEvent(const std::string&, int) {
  SomeUtils::timer(*this, kLoadRetrySeconds, [this] { LoadRewardedAd(); });
}

void MaxMediation::_OnRewardedAdFailedToDisplayEvent(const std::string&, int) {
  // The failed advert is replaced first, then the hub frees the screen that asked for it.
  LoadRewardedAd();
  _thirdPartyManager->OnRewardVideoFailedToDisplay();
}

// The skip is granted on the close alone, whether or not a reward was reported.
void MaxMediation::_OnRewardedAdReceivedRewardEvent(const std::string&, const platform::AdReward&) {
}

}  // namespace game
