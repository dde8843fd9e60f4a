/*
 * Drives the ad SDK through a cycle of load, show, close and reload for interstitials and rewarded
 * videos. Initialize passes the key on and starts the SDK, whose notification then registers the
 * advert handlers and sets _initialized, the flag behind the state getters. The hub makes the
 * first load requests; from then on the close and failure handlers ask for the next advert
 * themselves and report closes and display failures to the hub.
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
  // The handle is looked up at each notification, not once at registration. The generic arguments
  // let this one wrapper serve handlers that take an id alone as well as those that also take an
  // error code or a reward.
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
  SetAdUnitIds();
}

void MaxMediation::SetAdUnitIds() {
  _interstitialAdUnitId = identifiers_->interstitialAdUnitId;
  _rewardAdUnitId = identifiers_->rewardAdUnitId;
  _bannerAdUnitId = identifiers_->bannerAdUnitId;
}

void MaxMediation::Initialize() {
  SetAdUnitIds();
  // Registered before the SDK is started, so that the notification cannot come while nobody
  // listens.
  sdk_->AddInitializedHandler(
      [ref = engine::Ref<MaxMediation>(this)](const platform::AdSdkConfiguration&) {
        if (MaxMediation* self = ref.Get()) self->OnSdkInitialized();
      });
  sdk_->SetSdkKey(_sdkKey);
  sdk_->Initialize();
}

void MaxMediation::OnSdkInitialized() {
  InitializeInterstitialAds();
  InitializeRewardedAds();
  // Set last: once the getters can answer true, the advert handlers are already in place.
  _initialized = true;
}

void MaxMediation::InitializeInterstitialAds() {
  sdk_->AddInterstitialLoadedHandler(Guarded(this, &MaxMediation::OnInterstitialLoadedEvent));
  sdk_->AddInterstitialLoadFailedHandler(Guarded(this, &MaxMediation::OnInterstitialFailedEvent));
  sdk_->AddInterstitialDisplayFailedHandler(
      Guarded(this, &MaxMediation::InterstitialFailedToDisplayEvent));
  sdk_->AddInterstitialHiddenHandler(Guarded(this, &MaxMediation::OnInterstitialDismissedEvent));
}

void MaxMediation::InitializeRewardedAds() {
  sdk_->AddRewardedLoadedHandler(Guarded(this, &MaxMediation::OnRewardedAdLoadedEvent));
  sdk_->AddRewardedHiddenHandler(Guarded(this, &MaxMediation::OnRewardedAdDismissedEvent));
  sdk_->AddRewardedLoadFailedHandler(Guarded(this, &MaxMediation::OnRewardedAdFailedEvent));
  sdk_->AddRewardedDisplayFailedHandler(
      Guarded(this, &MaxMediation::OnRewardedAdFailedToDisplayEvent));
  sdk_->AddRewardedReceivedRewardHandler(
      Guarded(this, &MaxMediation::OnRewardedAdReceivedRewardEvent));
}

void MaxMediation::LoadInterstitial() {
  // Records that a load was requested, not that it finished. The hub reads it to avoid asking
  // again at each state change, and a failed load leaves it true because the retry timer takes
  // over.
  _interstialLoaded = true;
  sdk_->LoadInterstitial(_interstitialAdUnitId);
}

bool MaxMediation::ShowInterstitial() {
  if (!sdk_->IsInterstitialReady(_interstitialAdUnitId)) return false;
  sdk_->ShowInterstitial(_interstitialAdUnitId);
  return true;
}

void MaxMediation::LoadRewardedAd() {
  _rvLoaded = true;
  sdk_->LoadRewardedAd(_rewardAdUnitId);
}

bool MaxMediation::RewardedAdReady() const {
  // The flag is tested first, so the SDK is not asked about an advert before it has reported
  // itself ready.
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
  // Stays set after HideBanner, which keeps the hub from creating the banner a second time.
  _bannerShown = true;
  sdk_->ShowBanner(_bannerAdUnitId);
}

void MaxMediation::HideBanner() {
  sdk_->HideBanner(_bannerAdUnitId);
}

// Each kind has a single ad unit, so no handler looks at its arguments.

void MaxMediation::OnInterstitialLoadedEvent(const std::string&) {}

void MaxMediation::OnInterstitialFailedEvent(const std::string&, int) {
  // Each failure starts one timer, and the load it makes may fail in turn, so requests go on
  // without a limit until one succeeds.
  SomeUtils::timer(*this, kLoadRetrySeconds, [this] { LoadInterstitial(); });
}

void MaxMediation::InterstitialFailedToDisplayEvent(const std::string&, int) {
  LoadInterstitial();
  // The result screen waits for the close of an advert that will never close: the hub lets the
  // game go on instead.
  _thirdPartyManager->OnInterstitialFailedToDisplay();
}

void MaxMediation::OnInterstitialDismissedEvent(const std::string&) {
  // The hub will not ask again, since _interstialLoaded is already true: without this request no
  // further interstitial would be loaded.
  LoadInterstitial();
  _thirdPartyManager->OnInterstitialShown();
}

void MaxMediation::OnRewardedAdLoadedEvent(const std::string&) {}

void MaxMediation::OnRewardedAdDismissedEvent(const std::string&) {
  LoadRewardedAd();
  _thirdPartyManager->OnRewardVideoShown();
}

void MaxMediation::OnRewardedAdFailedEvent(const std::string&, int) {
  SomeUtils::timer(*this, kLoadRetrySeconds, [this] { LoadRewardedAd(); });
}

void MaxMediation::OnRewardedAdFailedToDisplayEvent(const std::string&, int) {
  LoadRewardedAd();
  _thirdPartyManager->OnRewardVideoFailedToDisplay();
}

// The skip is granted on the close alone, whether or not a reward was reported.
void MaxMediation::OnRewardedAdReceivedRewardEvent(const std::string&, const platform::AdReward&) {}

}  // namespace game
