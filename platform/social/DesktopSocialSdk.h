// The desktop stand-in of the social SDK: initialisation completes after a configured delay of
// real time, and the deferred app link is the configured address. Driven by Update() from the
// main loop, which is where every callback runs.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/social/AppEventLog.h"
#include "platform/social/SocialSdk.h"

namespace platform {

struct DesktopSocialSdkConfig {
  double initDelay = 0;         // seconds of real time from Init() to initialised
  std::string deferredAppLink;  // "" means the install came from no app link
};

class DesktopSocialSdk : public SocialSdk {
 public:
  explicit DesktopSocialSdk(DesktopSocialSdkConfig config);

  void Init(InitCallback onInitComplete) override;
  bool IsInitialized() const override { return initialized_; }
  // Answered at the next Update(): the configured link once initialised, an error before.
  void FetchDeferredAppLinkData(AppLinkCallback callback) override;

  // Once per frame with the real (unscaled) seconds since the last call.
  void Update(double realSeconds);

  // The hub's side (DesktopSocialSdkEvents.cpp). The visibility callback hears each change that
  // the application reports through SetWindowShown, at once.
  void InitWithVisibility(InitCallback onInitComplete, VisibilityCallback onVisibility) override;
  void ActivateApp() override;
  // Written to the event log, if one is set, and handed to the listener.
  void LogAppEvent(std::string_view name, std::optional<double> valueToSum,
                   const AppEventParameters& parameters) override;
  // The application calls this when its window is hidden (false) and shown again (true).
  void SetWindowShown(bool shown);
  // App events and activations go to `file` as JSON lines (analytics.jsonl in the data folder).
  void SetAppEventLog(std::filesystem::path file, AppEventLog::Clock clock = {});
  // Sees every app event as it is logged (the trace); activations are not app events.
  void SetAppEventListener(std::function<void(const AppEvent&)> listener);
  int ActivationCount() const { return activations_; }
  const AppEventLog* EventLog() const { return eventLog_.get(); }

 private:
  DesktopSocialSdkConfig config_;
  bool initializing_ = false;
  bool initialized_ = false;
  double elapsed_ = 0;
  std::vector<InitCallback> initCallbacks_;
  std::vector<AppLinkCallback> appLinkRequests_;

  VisibilityCallback visibilityCallback_;
  bool windowShown_ = true;
  int activations_ = 0;
  std::unique_ptr<AppEventLog> eventLog_;
  std::function<void(const AppEvent&)> eventListener_;
};

}  // namespace platform
