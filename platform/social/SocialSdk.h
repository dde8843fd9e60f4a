// The social SDK as the game and the reporting package see it: initialisation with its state
// and completion callback, and the deferred app link of the install (the address an advert sent
// the player to before the game was installed).
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {

// An app event's parameters, in the order they were put in.
using AppEventParameters = std::vector<std::pair<std::string, std::string>>;

// The answer to a deferred app-link request. An error answer has no target.
struct AppLinkResult {
  std::optional<std::string> targetUrl;  // absent when the install came from no app link
  std::string error;                     // "" unless the request failed
};

class SocialSdk {
 public:
  using InitCallback = std::function<void()>;
  using AppLinkCallback = std::function<void(const AppLinkResult&)>;

  virtual ~SocialSdk() = default;

  // Starts the initialisation; `onInitComplete` (may be empty) runs on the main thread once it
  // has finished, at once from a later update when it already has.
  virtual void Init(InitCallback onInitComplete) = 0;
  virtual bool IsInitialized() const = 0;
  // The answer always comes later, on the main thread, never inside this call.
  virtual void FetchDeferredAppLinkData(AppLinkCallback callback) = 0;

  // The game's hub: Init with a second callback that hears the game being hidden (false) and
  // shown again (true), on the main thread. An SDK without that notice ignores the callback.
  using VisibilityCallback = std::function<void(bool isGameShown)>;
  virtual void InitWithVisibility(InitCallback onInitComplete, VisibilityCallback) {
    Init(std::move(onInitComplete));
  }
  // Reports that the app was opened or came back to the front.
  virtual void ActivateApp() {}
  // Logs an analytics app event: a name, an optional value to sum, and text parameters.
  virtual void LogAppEvent(std::string_view /*name*/, std::optional<double> /*valueToSum*/,
                           const AppEventParameters& /*parameters*/) {}
};

}  // namespace platform
