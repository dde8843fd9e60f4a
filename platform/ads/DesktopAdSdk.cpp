/*
 * Plays the part of an ad network inside the process: outcomes come from the configuration, random
 * draws and the time passed to Update. Requests change the state, but the calls to registered
 * handlers are queued in notifications_ and made at the end of Update, so no handler runs inside
 * the request that caused it. The event listener differs, as Happened calls it on the spot. A unit
 * goes from loading to ready and loses that state when shown, and overlay_ holds at most one
 * full-screen advert at a time.
 */
#include "platform/ads/DesktopAdSdk.h"

#include <algorithm>
#include <cmath>
#include <iostream>

#include "engine/core/Log.h"
#include "engine/core/Random.h"

namespace platform {

namespace {

// Frame times summed in floating point reach a configured delay a hair late; this lets them
// arrive on the frame a person would expect.
constexpr double kTimeTolerance = 1e-6;

// NaN and infinity fail the finite test and give the fallback, just as negative numbers do.
double NonNegative(double value, double fallback) {
  return std::isfinite(value) && value >= 0 ? value : fallback;
}

// Limits to 0..1, so 1.7 becomes 1. Infinity is not limited but becomes 0, like NaN.
double Rate(double value) {
  return std::isfinite(value) ? std::clamp(value, 0.0, 1.0) : 0.0;
}

// Calls each handler added so far; handlers added during the calls wait for the next delivery.
template <class Handlers, class... Args>
void CallAll(const Handlers& handlers, const Args&... args) {
  // Counted before the first call, which is what excludes handlers added meanwhile. Empty handlers
  // are skipped, since calling an empty std::function throws.
  const size_t count = handlers.size();
  for (size_t i = 0; i < count; ++i)
    if (handlers[i]) handlers[i](args...);
}

}  // namespace

std::string_view ToString(AdFormat format) {
  switch (format) {
    case AdFormat::Interstitial:
      return "interstitial";
    case AdFormat::Rewarded:
      return "rewarded";
    case AdFormat::Banner:
      return "banner";
  }
  return "?";
}

std::string_view ToString(AdAction action) {
  switch (action) {
    case AdAction::Loaded:
      return "loaded";
    case AdAction::LoadFailed:
      return "load_failed";
    case AdAction::Shown:
      return "shown";
    case AdAction::DisplayFailed:
      return "display_failed";
    case AdAction::Rewarded:
      return "rewarded";
    case AdAction::Hidden:
      return "hidden";
    case AdAction::Created:
      return "created";
  }
  return "?";
}

DesktopAdSdk::DesktopAdSdk(DesktopAdSdkConfig config, engine::Random& random)
    : config_(std::move(config)), random_(random) {
  // Bad numbers must neither stall the SDK nor make it divide by chance.
  config_.initDelay = NonNegative(config_.initDelay, 0);
  config_.loadLatency = NonNegative(config_.loadLatency, 0);
  config_.closeAfter = NonNegative(config_.closeAfter, 0);
  config_.countdown = NonNegative(config_.countdown, 0);
  config_.fillRate = Rate(config_.fillRate);
  config_.displayFailureRate = Rate(config_.displayFailureRate);
  config_.bannerWidth = std::max(config_.bannerWidth, 1);
  config_.bannerHeight = std::max(config_.bannerHeight, 1);
  errorSink_ = [](const std::string& message) {
    engine::Log(engine::LogLevel::Warning) << "ad SDK: " << message << '\n';
  };
}

void DesktopAdSdk::AddInitializedHandler(InitializedHandler handler) {
  initializedHandlers_.push_back(std::move(handler));
}

// Stores the key unchecked; its form is tested in Initialize, so it has to be set before that
// call.
void DesktopAdSdk::SetSdkKey(std::string_view sdkKey) {
  sdkKey_ = sdkKey;
}

// Only marks the start: the SDK becomes ready in a later Update, once the delay has passed. A
// malformed key leaves both flags false, so Initialize can be called again with a better one, and
// loads until then fail as not initialised.
void DesktopAdSdk::Initialize() {
  if (initializing_ || initialized_) return;
  if (!IsWellFormedSdkKey(sdkKey_)) {
    ReportOnce("key",
               "the SDK key (adSdkKey) is not 86 characters of letters, digits, '-' and "
               "'_'; adverts are off");
    return;
  }
  initializing_ = true;
}

void DesktopAdSdk::AddInterstitialLoadedHandler(AdUnitHandler h) {
  interstitialLoaded_.push_back(std::move(h));
}
void DesktopAdSdk::AddInterstitialLoadFailedHandler(AdErrorHandler h) {
  interstitialLoadFailed_.push_back(std::move(h));
}
void DesktopAdSdk::AddInterstitialDisplayFailedHandler(AdErrorHandler h) {
  interstitialDisplayFailed_.push_back(std::move(h));
}
void DesktopAdSdk::AddInterstitialHiddenHandler(AdUnitHandler h) {
  interstitialHidden_.push_back(std::move(h));
}
void DesktopAdSdk::AddRewardedLoadedHandler(AdUnitHandler h) {
  rewardedLoaded_.push_back(std::move(h));
}
void DesktopAdSdk::AddRewardedHiddenHandler(AdUnitHandler h) {
  rewardedHidden_.push_back(std::move(h));
}
void DesktopAdSdk::AddRewardedLoadFailedHandler(AdErrorHandler h) {
  rewardedLoadFailed_.push_back(std::move(h));
}
void DesktopAdSdk::AddRewardedDisplayFailedHandler(AdErrorHandler h) {
  rewardedDisplayFailed_.push_back(std::move(h));
}
void DesktopAdSdk::AddRewardedReceivedRewardHandler(RewardHandler h) {
  rewardedReward_.push_back(std::move(h));
}

void DesktopAdSdk::LoadInterstitial(std::string_view adUnitId) {
  Load(AdFormat::Interstitial, adUnitId);
}
bool DesktopAdSdk::IsInterstitialReady(std::string_view adUnitId) const {
  return IsReady(AdFormat::Interstitial, adUnitId);
}
void DesktopAdSdk::ShowInterstitial(std::string_view adUnitId) {
  Show(AdFormat::Interstitial, adUnitId);
}
void DesktopAdSdk::LoadRewardedAd(std::string_view adUnitId) {
  Load(AdFormat::Rewarded, adUnitId);
}
bool DesktopAdSdk::IsRewardedAdReady(std::string_view adUnitId) const {
  return IsReady(AdFormat::Rewarded, adUnitId);
}
void DesktopAdSdk::ShowRewardedAd(std::string_view adUnitId) {
  Show(AdFormat::Rewarded, adUnitId);
}

// Before readiness the request is either kept for later, if start-up is running, or failed. Past
// that point the unit is marked as loading and Update delivers the outcome when the latency has
// run out.
void DesktopAdSdk::Load(AdFormat format, std::string_view adUnitId) {
  std::string id(adUnitId);
  if (!initialized_) {
    // The lambda owns a copy of the identifier, because the caller's string_view may no longer be
    // valid when it runs. It calls Load again, so the form of the identifier is checked then.
    if (initializing_) return Defer([this, format, id] { Load(format, id); });
    return QueueFailure(format, AdAction::LoadFailed, id, AdErrorCode::kNotInitialized);
  }
  if (!IsWellFormedAdUnitId(id)) {
    ReportOnce("unit:" + id, std::string("a ") + std::string(ToString(format)) +
                                 " ad unit identifier is not 16 lower-case hexadecimal digits");
    return QueueFailure(format, AdAction::LoadFailed, id, AdErrorCode::kInvalidAdUnit);
  }
  Unit& unit = units_[UnitKey(format, id)];
  // A repeated request is dropped without a notification of its own: the running load will report,
  // or the advert is already there.
  if (unit.loading || unit.ready) return;
  unit.loading = true;
  // Drawn at the request, so the outcomes follow the order of the requests.
  loads_.push_back(
      PendingLoad{format, std::move(id), config_.loadLatency, Chance(config_.fillRate)});
}

// Searches with find, so asking about an unknown unit gives false and adds no entry for it.
bool DesktopAdSdk::IsReady(AdFormat format, std::string_view adUnitId) const {
  if (!initialized_) return false;
  auto found = units_.find(UnitKey(format, std::string(adUnitId)));
  return found != units_.end() && found->second.ready;
}

// The order of the checks decides the error code: an advert already on screen is reported before
// the missing load. Refused shows return before the random draw and so do not shift later
// outcomes.
void DesktopAdSdk::Show(AdFormat format, std::string_view adUnitId) {
  std::string id(adUnitId);
  if (!initialized_)
    return QueueFailure(format, AdAction::DisplayFailed, id, AdErrorCode::kNotInitialized);
  if (overlay_)
    return QueueFailure(format, AdAction::DisplayFailed, id, AdErrorCode::kAlreadyShowing);
  auto found = units_.find(UnitKey(format, id));
  if (found == units_.end() || !found->second.ready)
    return QueueFailure(format, AdAction::DisplayFailed, id, AdErrorCode::kNotReady);
  found->second.ready = false;  // an advert is shown once, whether or not it displays
  if (Chance(config_.displayFailureRate))
    return QueueFailure(format, AdAction::DisplayFailed, id, AdErrorCode::kDisplayFailed);

  AdOverlay overlay;
  overlay.format = format;
  overlay.adUnitId = id;
  if (!config_.houseAds.empty()) {
    // Goes through the house adverts in turn: with three of them the indexes run 0, 1, 2, 0. A
    // failed display returns earlier and uses up no turn.
    overlay.creativeIndex = nextCreative_++ % config_.houseAds.size();
    overlay.creative = config_.houseAds[overlay.creativeIndex];
  }
  overlay.countdownLeft = config_.countdown;
  overlay_ = std::move(overlay);
  // Reported before the overlay is advanced, because with zero times that step can already grant
  // the reward or close the advert, and those events must follow this one.
  Happened(format, AdAction::Shown, id);
  // A zero countdown offers the close control at once.
  AdvanceOverlay(0);
}

// Creates the banner hidden; it needs a ShowBanner to appear. Calls before Initialize and
// malformed identifiers are ignored without a notification. Creating again replaces the single
// banner and hides it.
void DesktopAdSdk::CreateBanner(std::string_view adUnitId, BannerPosition position) {
  if (!initialized_) {
    if (initializing_)
      Defer([this, id = std::string(adUnitId), position] { CreateBanner(id, position); });
    return;
  }
  if (!IsWellFormedAdUnitId(adUnitId)) return;
  banner_.created = true;
  banner_.shown = false;
  banner_.position = position;
  banner_.adUnitId = adUnitId;
  banner_.width = config_.bannerWidth;
  banner_.height = config_.bannerHeight;
  Happened(AdFormat::Banner, AdAction::Created, banner_.adUnitId);
}

void DesktopAdSdk::ShowBanner(std::string_view adUnitId) {
  // Kept during start-up because the CreateBanner it belongs to may be waiting as well. Carried
  // out at once, it would find no banner and be lost.
  if (!initialized_ && initializing_)
    return Defer([this, id = std::string(adUnitId)] { ShowBanner(id); });
  if (!banner_.created || banner_.adUnitId != adUnitId || banner_.shown) return;
  banner_.shown = true;
  Happened(AdFormat::Banner, AdAction::Shown, banner_.adUnitId);
}

void DesktopAdSdk::HideBanner(std::string_view adUnitId) {
  // Kept for the same reason, so that create, show and hide are replayed in the order in which
  // they were called.
  if (!initialized_ && initializing_)
    return Defer([this, id = std::string(adUnitId)] { HideBanner(id); });
  if (!banner_.created || banner_.adUnitId != adUnitId || !banner_.shown) return;
  banner_.shown = false;
  Happened(AdFormat::Banner, AdAction::Hidden, banner_.adUnitId);
}

// Works in a fixed order: start-up, finished loads, kept requests, the advert on screen, and
// notifications last, so whatever the earlier steps queue is delivered in the same call.
void DesktopAdSdk::Update(double realSeconds) {
  // NaN, infinite or negative times count as no time passed, yet waiting notifications are still
  // delivered.
  const double dt = std::isfinite(realSeconds) && realSeconds > 0 ? realSeconds : 0;

  if (initializing_ && !initialized_) {
    initElapsed_ += dt;
    // Ten frames of 0.1 add up to 0.9999999999999999 in doubles; the tolerance lets them reach a
    // delay of 1 without an eleventh frame.
    if (initElapsed_ + kTimeTolerance >= config_.initDelay) {
      initialized_ = true;
      notifications_.push_back([this] { CallAll(initializedHandlers_, AdSdkConfiguration{}); });
    }
  }

  // Outcomes in the order of the requests; requests made by handlers below wait a frame.
  std::vector<PendingLoad> due;
  for (auto it = loads_.begin(); it != loads_.end();) {
    it->left -= dt;
    if (it->left <= kTimeTolerance) {
      // Finished loads are moved out first, because handling them calls the event listener, which
      // may request new loads and so change the list during the loop.
      due.push_back(std::move(*it));
      it = loads_.erase(it);
    } else {
      ++it;
    }
  }
  for (PendingLoad& load : due) {
    Unit& unit = units_[UnitKey(load.format, load.adUnitId)];
    // Cleared before the outcome is reported; otherwise a handler that retries after a failure
    // would have its request dropped as a duplicate.
    unit.loading = false;
    if (load.fills) {
      unit.ready = true;
      Happened(load.format, AdAction::Loaded, load.adUnitId);
      const auto& handlers =
          load.format == AdFormat::Interstitial ? interstitialLoaded_ : rewardedLoaded_;
      // Holds a reference to the handler list and not a copy, so handlers added before delivery
      // are called too. The identifier is copied because the finished load is gone by then.
      notifications_.push_back([&handlers, id = load.adUnitId] { CallAll(handlers, id); });
    } else {
      QueueFailure(load.format, AdAction::LoadFailed, load.adUnitId, AdErrorCode::kNoFill);
    }
  }

  // Requests made while starting are carried out now, in order, once the handlers that the
  // initialised notification registers can hear their outcomes.
  if (initialized_ && !beforeReady_.empty()) {
    // Emptied before the requests run. A kept load enters loads_ after the loop above, so even
    // with zero latency it finishes in the next Update at the earliest.
    std::vector<std::function<void()>> deferred = std::move(beforeReady_);
    beforeReady_.clear();
    for (auto& request : deferred) request();
  }

  if (overlay_) AdvanceOverlay(dt);

  // Taken out before delivery, so notifications caused by the handlers wait for the next Update
  // and cannot keep this loop going. The clear gives the moved-from vector a known state.
  std::vector<std::function<void()>> deliver = std::move(notifications_);
  notifications_.clear();
  for (auto& notification : deliver) notification();
}

// Needs an overlay to be present. The time left is derived from the total shown time and not
// counted down separately, so the two cannot drift apart.
void DesktopAdSdk::AdvanceOverlay(double seconds) {
  AdOverlay& overlay = *overlay_;
  overlay.shownFor += seconds;
  overlay.countdownLeft = std::max(0.0, config_.countdown - overlay.shownFor);
  // The flag lets this branch run once per advert, which also keeps the reward from being granted
  // on every later frame.
  if (!overlay.closeAvailable && overlay.shownFor + kTimeTolerance >= config_.countdown) {
    overlay.countdownLeft = 0;
    overlay.closeAvailable = true;
    // The video has played to its end.
    if (overlay.format == AdFormat::Rewarded) ReportReward();
  }
  // With a close time of 2 and a countdown of 5 the advert ends before the branch above has run,
  // so the reward is granted here.
  if (config_.closeAutomatically && overlay.shownFor + kTimeTolerance >= config_.closeAfter) {
    // The viewer without a window always watches to the end.
    if (overlay.format == AdFormat::Rewarded && !overlay.rewardReported) ReportReward();
    // Has to stay the last step: closing empties overlay_, and the local reference to it is
    // invalid afterwards.
    CloseOverlay();
  }
}

void DesktopAdSdk::ReportReward() {
  overlay_->rewardReported = true;
  Happened(AdFormat::Rewarded, AdAction::Rewarded, overlay_->adUnitId);
  // Identifier and reward are copied, as the overlay may be closed before delivery. The entry is
  // queued before the one for closing, so handlers hear of the reward first.
  notifications_.push_back([this, id = overlay_->adUnitId, reward = config_.reward] {
    CallAll(rewardedReward_, id, reward);
  });
}

// Returns false without an advert or while the countdown runs. On success the overlay is gone at
// once, but the hidden handlers are called in the next Update.
bool DesktopAdSdk::PressClose() {
  if (!overlay_ || !overlay_->closeAvailable) return false;
  CloseOverlay();
  return true;
}

void DesktopAdSdk::CloseOverlay() {
  const AdFormat format = overlay_->format;
  // Moved out before the reset destroys the overlay, since the event and the notification still
  // need it.
  std::string id = std::move(overlay_->adUnitId);
  overlay_.reset();
  Happened(format, AdAction::Hidden, id);
  const auto& handlers = format == AdFormat::Interstitial ? interstitialHidden_ : rewardedHidden_;
  notifications_.push_back([&handlers, id = std::move(id)] { CallAll(handlers, id); });
}

// The listener hears of the failure at once and the handlers later. An action other than a failed
// load selects the display-failure lists.
void DesktopAdSdk::QueueFailure(AdFormat format, AdAction action, std::string adUnitId,
                                int errorCode) {
  Happened(format, action, adUnitId, errorCode);
  const bool interstitial = format == AdFormat::Interstitial;
  const auto& handlers = action == AdAction::LoadFailed
                             ? (interstitial ? interstitialLoadFailed_ : rewardedLoadFailed_)
                             : (interstitial ? interstitialDisplayFailed_ : rewardedDisplayFailed_);
  notifications_.push_back(
      [&handlers, id = std::move(adUnitId), errorCode] { CallAll(handlers, id, errorCode); });
}

void DesktopAdSdk::Happened(AdFormat format, AdAction action, const std::string& adUnitId,
                            int errorCode) {
  if (listener_) listener_(AdEvent{format, action, adUnitId, errorCode});
}

// With a rate of 0.25 a draw of 0.2 succeeds and a draw of 0.25 does not.
bool DesktopAdSdk::Chance(double rate) {
  // Always one draw, so that a rate of 0 or 1 leaves the sequence of draws unchanged.
  const double draw = random_.Value();
  if (rate >= 1) return true;
  return draw < rate;
}

void DesktopAdSdk::Defer(std::function<void()> request) {
  beforeReady_.push_back(std::move(request));
}

void DesktopAdSdk::SetEventListener(std::function<void(const AdEvent&)> listener) {
  listener_ = std::move(listener);
}

void DesktopAdSdk::SetErrorSink(std::function<void(const std::string&)> sink) {
  errorSink_ = std::move(sink);
}

// The key is recorded even when no sink is set, so a sink added later does not receive that
// message. Unit keys leave out the format, so an identifier used for both kinds is reported once.
void DesktopAdSdk::ReportOnce(const std::string& key, const std::string& message) {
  if (std::find(reported_.begin(), reported_.end(), key) != reported_.end()) return;
  reported_.push_back(key);
  if (errorSink_) errorSink_(message);
}

}  // namespace platform
