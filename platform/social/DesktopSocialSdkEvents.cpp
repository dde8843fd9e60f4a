// The desktop social SDK's analytics side: visibility notices, activations and app events.
#include <utility>

#include "platform/social/DesktopSocialSdk.h"

namespace platform {

// An empty onVisibility leaves an earlier callback in place. The new one is stored before Init(),
// which only queues onInitComplete for a later Update().
void DesktopSocialSdk::InitWithVisibility(InitCallback onInitComplete,
                                          VisibilityCallback onVisibility) {
  if (onVisibility) visibilityCallback_ = std::move(onVisibility);
  Init(std::move(onInitComplete));
}

void DesktopSocialSdk::SetWindowShown(bool shown) {
  // Only changes are passed on. The window counts as shown from the start, so a first report of
  // true is silent.
  if (shown == windowShown_) return;
  windowShown_ = shown;
  // A copy: the callback may start a new initialisation that replaces it.
  if (VisibilityCallback callback = visibilityCallback_) callback(shown);
}

// Counted whether or not a log is set or the write succeeds.
void DesktopSocialSdk::ActivateApp() {
  ++activations_;
  if (eventLog_) eventLog_->Append(AppEvent{"activate_app", std::nullopt, {}});
}

void DesktopSocialSdk::LogAppEvent(std::string_view name, std::optional<double> valueToSum,
                                   const AppEventParameters& parameters) {
  const AppEvent event{std::string(name), valueToSum, parameters};
  // The listener hears the event even when the log fails to write it.
  if (eventLog_) eventLog_->Append(event);
  if (eventListener_) eventListener_(event);
}

// An empty path turns logging off. Replacing the log destroys the earlier one, which closes its
// file.
void DesktopSocialSdk::SetAppEventLog(std::filesystem::path file, AppEventLog::Clock clock) {
  eventLog_ =
      file.empty() ? nullptr : std::make_unique<AppEventLog>(std::move(file), std::move(clock));
}

void DesktopSocialSdk::SetAppEventListener(std::function<void(const AppEvent&)> listener) {
  eventListener_ = std::move(listener);
}

}  // namespace platform
