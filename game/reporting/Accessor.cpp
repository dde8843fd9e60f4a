#include "game/reporting/Accessor.h"

#include <cstdio>
#include <utility>

#include "engine/di/Container.h"
#include "engine/net/UrlPolicy.h"
#include "engine/storage/PreferenceStore.h"
#include "game/reporting/EveryDay.h"
#include "game/reporting/Identifier.h"
#include "game/reporting/Referrer.h"
#include "game/reporting/ReportingLog.h"
#include "platform/identity/Locale.h"
#include "platform/identity/PackageInfo.h"
#include "platform/identity/UtcClock.h"

namespace Tavilo {

namespace {

// What the post's callback leaves for the task; shared, so a callback that outlives the
// component writes into memory that still exists.
struct Outcome {
  bool done = false;
  bool succeeded = false;
  long status = 0;  // 0: no answer
};

}  // namespace

void Accessor::Inject(engine::Container& container) {
  const ReportingContext& context = container.Resolve<ReportingContext>();
  services_ = &context.services;
  httpOptions_ = context.config.http;
  onAttemptAnswered_ = context.config.onAttemptAnswered;
  std::string server = context.config.reportingServer;
  if (server.empty()) {
    LogDebug("Reporting server not set: no access report is sent.");
    return;
  }
  // Only an origin: anything after the host would change where the fixed path ends up.
  const engine::UrlCheck check = engine::CheckServerOrigin(server);
  if (!check.allowed) {
    LogError("Reporting server address refused (" + check.reason + "): no access report is sent.");
    return;
  }
  if (server.back() == '/') server.pop_back();
  url = server + kPath;
}

void Accessor::OnDestroy() {
  if (pending_ != 0) services_->http.Cancel(pending_);
  pending_ = 0;
}

std::string Accessor::ShortDate(std::chrono::system_clock::time_point time) {
  const std::chrono::year_month_day date{std::chrono::floor<std::chrono::days>(time)};
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(date.year()),
                static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()));
  return text;
}

std::string Accessor::Today() const {
  return ShortDate(services_->utc.Now());
}

std::string Accessor::CountryCode() const {
  return services_->locale.RegionCode();
}

void Accessor::Access() {
  if (!DidAccessToday()) CreateFormAndPost();
}

bool Accessor::DidAccessToday() {
  const std::string stored = services_->prefs.GetString(lastAccess, "new");
  isInstall = stored == "new";
  return Today() == stored;
}

void Accessor::CreateFormAndPost() {
  if (url.empty() || reportStarted_) return;
  EveryDay& root = EveryDay::Instance(GetScene());
  if (!root.identifier || !root.referrer) return;
  Identifier& identifier = *root.identifier.Get();
  Referrer& referrer = *root.referrer.Get();
  reportStarted_ = true;

  engine::FormFields form;
  form.emplace_back("cc", CountryCode());
  form.emplace_back("platform", Platform());
  form.emplace_back("package_name", services_->package.PackageIdentifier());
  form.emplace_back("cuid", identifier.CustomUser());
  form.emplace_back("idfv", identifier.ForVendor());
  form.emplace_back("access_type", isInstall ? "install" : "access");
  if (identifier.TrackingEnabled()) form.emplace_back("idfa", identifier.ForAdvertising());
  if (referrer.Network() == Network::Facebook) {
    form.emplace_back("network", NetworkName(Network::Facebook));
    form.emplace_back("deeplink_content", referrer.ReferrerContent);
  }
  StartTask(PostAccess(std::move(form), retryCount));
}

engine::Task Accessor::PostAccess(engine::FormFields form, std::int32_t n) {
  // A loop rather than the task starting itself again: the same form and count, without a
  // chain of nested tasks.
  for (;;) {
    auto outcome = std::make_shared<Outcome>();
    pending_ = services_->http.PostForm(
        url, form,
        [outcome](const engine::HttpResponse& response) {
          outcome->done = true;
          outcome->status = response.transportOk ? response.status : 0;
          // Any answer below 400 counts, whatever its body; no answer at all does not.
          outcome->succeeded =
              response.transportOk && response.status >= 100 && response.status < 400;
        },
        httpOptions_);
    while (!outcome->done) co_await engine::NextFrame();
    pending_ = 0;
    if (onAttemptAnswered_) onAttemptAnswered_(outcome->status);
    if (outcome->succeeded) {
      // The date at the moment of success: a report decided before midnight and answered after
      // it counts for the new day.
      services_->prefs.SetString(lastAccess, Today());
      co_return;
    }
    if (n - 1 < 0) co_return;
    n -= 1;
    co_await engine::WaitRealSeconds(1);
  }
}

}  // namespace Tavilo
