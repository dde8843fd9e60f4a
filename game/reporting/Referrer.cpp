#include "game/reporting/Referrer.h"

#include <cstdint>
#include <limits>

#include "engine/core/Handle.h"
#include "engine/di/Container.h"
#include "engine/storage/PreferenceStore.h"
#include "game/reporting/ReportingLog.h"
#include "platform/social/SocialSdk.h"

namespace Tavilo {

void Referrer::Inject(engine::Container& container) {
  context_.Resolve(container);
}

std::optional<Tavilo::Network> Referrer::Network() const {
  if (!context_->services.prefs.HasKey(referrer)) return std::nullopt;
  const std::int64_t stored = context_->services.prefs.GetInt(referrer);
  // A value outside 32 bits (a tampered store) names no network rather than wrapping onto one.
  if (stored < std::numeric_limits<std::int32_t>::min() ||
      stored > std::numeric_limits<std::int32_t>::max()) {
    return static_cast<Tavilo::Network>(0);
  }
  return static_cast<Tavilo::Network>(static_cast<std::int32_t>(stored));
}

void Referrer::Network(std::optional<Tavilo::Network> value) {
  if (!value) return;
  context_->services.prefs.SetInt(referrer, static_cast<std::int32_t>(*value));
}

bool Referrer::AlreadyHasReferrer() const {
  return Network().has_value();
}

void Referrer::OnStart() {
  if (AlreadyHasReferrer()) {
    LogDebug("No refer");
    CompleteFind();
    return;
  }
  LogDebug("find refer");
  StartTask(FindRefer());
}

void Referrer::CompleteFind() {
  if (isReferrerReady) return;  // readiness is announced once per run
  isReferrerReady = true;
  if (onReferrerReady.HasHandlers()) onReferrerReady.Invoke();
}

engine::Task Referrer::FindRefer() {
  // The inner task starts eagerly and is adopted before this one, so the scheduler resumes it
  // first in every frame: the frame in which it ends is the frame in which this one sees it.
  const engine::TaskHandle search = StartTask(FindFacebookRefer());
  while (search.IsRunning()) co_await engine::NextFrame();
  CompleteFind();
}

engine::Task Referrer::FindFacebookRefer() {
  float timeOut = findReferTimeOut;
  LogDebug("[ Invoke ] Referrer.FindFacebookRefer");
  for (;;) {
    if (context_->services.social.IsInitialized()) {
      // Not waited for: the referrer is declared ready as soon as the request is made.
      engine::Ref<Referrer> self(this);
      context_->services.social.FetchDeferredAppLinkData(
          [self](const platform::AppLinkResult& result) {
            if (Referrer* live = self.Get()) live->FetchAppLinkCallback(result);
          });
      co_return;
    }
    timeOut -= 1;
    if (timeOut < 0) co_return;
    co_await engine::WaitRealSeconds(1);
  }
}

void Referrer::FetchAppLinkCallback(const platform::AppLinkResult& result) {
  if (!result.error.empty() || !result.targetUrl || result.targetUrl->empty()) return;
  Network(Tavilo::Network::Facebook);
  ReferrerContent = *result.targetUrl;
}

}  // namespace Tavilo
