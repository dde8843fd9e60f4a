#include "platform/social/DesktopSocialSdk.h"

#include <cmath>
#include <utility>

namespace platform {

DesktopSocialSdk::DesktopSocialSdk(DesktopSocialSdkConfig config) : config_(std::move(config)) {
  // A bad setting must not keep the SDK from ever initialising.
  if (!std::isfinite(config_.initDelay) || config_.initDelay < 0) config_.initDelay = 0;
}

void DesktopSocialSdk::Init(InitCallback onInitComplete) {
  initializing_ = true;
  if (onInitComplete) initCallbacks_.push_back(std::move(onInitComplete));
}

void DesktopSocialSdk::FetchDeferredAppLinkData(AppLinkCallback callback) {
  if (callback) appLinkRequests_.push_back(std::move(callback));
}

void DesktopSocialSdk::Update(double realSeconds) {
  if (initializing_ && !initialized_) {
    if (std::isfinite(realSeconds) && realSeconds > 0) elapsed_ += realSeconds;
    // A tolerance, so that frame times summed in floating point reach the delay on time.
    if (elapsed_ + 1e-6 >= config_.initDelay) initialized_ = true;
  }
  // Swapped out first: a callback may start another request or initialisation.
  if (initialized_ && !initCallbacks_.empty()) {
    std::vector<InitCallback> callbacks = std::move(initCallbacks_);
    initCallbacks_.clear();
    for (auto& callback : callbacks) callback();
  }
  if (!appLinkRequests_.empty()) {
    std::vector<AppLinkCallback> requests = std::move(appLinkRequests_);
    appLinkRequests_.clear();
    AppLinkResult result;
    if (!initialized_) {
      result.error = "the social SDK is not initialised";
    } else if (!config_.deferredAppLink.empty()) {
      result.targetUrl = config_.deferredAppLink;
    }
    for (auto& callback : requests) callback(result);
  }
}

}  // namespace platform
