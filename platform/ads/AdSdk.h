// The ad SDK as the game's ad layer sees it: start-up with the application key, two full-screen
// kinds (interstitial and rewarded video) loaded and shown per ad unit, and one banner.
// Contract: every call and every notification is on the main thread, and a notification never
// arrives inside the call that caused it (a load's outcome, a display failure, a close all come
// from a later update), so a handler may call the SDK again freely.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace platform {

// Handed to the handlers of the initialised notification; the game does not read it.
struct AdSdkConfiguration {
  std::string countryCode;
};

// What a rewarded video grants, as the SDK reports it.
struct AdReward {
  std::string label;
  int amount = 0;
};

enum class BannerPosition { BottomCenter };

// Codes carried by the failure notifications.
namespace AdErrorCode {
inline constexpr int kNoFill = 204;         // no advert was available for the request
inline constexpr int kNotInitialized = -1;  // a request made before the SDK was ready
inline constexpr int kInvalidAdUnit = -2;   // an ad unit identifier of the wrong form
inline constexpr int kNotReady = -3;        // a show with no loaded advert
inline constexpr int kAlreadyShowing = -4;  // a show while another advert covers the game
inline constexpr int kDisplayFailed = -5;   // the advert could not be put on screen
}  // namespace AdErrorCode

class AdSdk {
 public:
  using InitializedHandler = std::function<void(const AdSdkConfiguration&)>;
  using AdUnitHandler = std::function<void(const std::string& adUnitId)>;
  using AdErrorHandler = std::function<void(const std::string& adUnitId, int errorCode)>;
  using RewardHandler = std::function<void(const std::string& adUnitId, const AdReward& reward)>;

  virtual ~AdSdk() = default;

  // Start-up: register for the initialised notification, set the key, then initialise. The
  // notification comes once, when the SDK is ready; a handler added afterwards is not called.
  virtual void AddInitializedHandler(InitializedHandler handler) = 0;
  virtual void SetSdkKey(std::string_view sdkKey) = 0;
  virtual void Initialize() = 0;
  virtual bool IsInitialized() const = 0;

  // Handlers are kept for the SDK's lifetime and called in the order they were added.
  virtual void AddInterstitialLoadedHandler(AdUnitHandler handler) = 0;
  virtual void AddInterstitialLoadFailedHandler(AdErrorHandler handler) = 0;
  virtual void AddInterstitialDisplayFailedHandler(AdErrorHandler handler) = 0;
  virtual void AddInterstitialHiddenHandler(AdUnitHandler handler) = 0;
  virtual void AddRewardedLoadedHandler(AdUnitHandler handler) = 0;
  virtual void AddRewardedHiddenHandler(AdUnitHandler handler) = 0;
  virtual void AddRewardedLoadFailedHandler(AdErrorHandler handler) = 0;
  virtual void AddRewardedDisplayFailedHandler(AdErrorHandler handler) = 0;
  virtual void AddRewardedReceivedRewardHandler(RewardHandler handler) = 0;

  // A load ends later with loaded or load failed. A show of a ready advert covers the game until
  // the player closes it (hidden), or ends with failed to display.
  virtual void LoadInterstitial(std::string_view adUnitId) = 0;
  virtual bool IsInterstitialReady(std::string_view adUnitId) const = 0;
  virtual void ShowInterstitial(std::string_view adUnitId) = 0;
  virtual void LoadRewardedAd(std::string_view adUnitId) = 0;
  virtual bool IsRewardedAdReady(std::string_view adUnitId) const = 0;
  virtual void ShowRewardedAd(std::string_view adUnitId) = 0;

  virtual void CreateBanner(std::string_view adUnitId, BannerPosition position) = 0;
  virtual void ShowBanner(std::string_view adUnitId) = 0;
  virtual void HideBanner(std::string_view adUnitId) = 0;
};

// The application's identity towards the ad SDK: build settings, not secrets, and never written
// into code.
struct AdIdentifiers {
  std::string sdkKey;                // 86 characters of letters, digits, "-" and "_"
  std::string interstitialAdUnitId;  // 16 lower-case hexadecimal digits
  std::string rewardAdUnitId;        // same form
  std::string bannerAdUnitId;        // same form
};

bool IsWellFormedSdkKey(std::string_view sdkKey);
bool IsWellFormedAdUnitId(std::string_view adUnitId);
// "" when all four are well formed, otherwise one line naming the first bad one.
std::string CheckAdIdentifiers(const AdIdentifiers& ids);

}  // namespace platform
