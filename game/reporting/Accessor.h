// The daily access report: tells the publisher's reporting server, at most once per UTC day,
// that this installation was used. Posts a form and retries a failed attempt up to ten times,
// 1 s of real time apart; the only trace kept is the date of the last successful report.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "engine/core/Component.h"
#include "engine/net/HttpClient.h"
#include "engine/tasks/Task.h"
#include "game/reporting/ReportingSetup.h"

namespace Tavilo {

class Accessor : public engine::Component {
 public:
  static constexpr std::int32_t retryCount = 10;
  static constexpr const char* lastAccess = "PREF_LAST_ACCESS_DATE";
  static constexpr const char* kPath = "/client/access";

  // Takes the reporting context bound in the scene's container (made by the package's root
  // only) and checks its server address once: an empty one logs a debug line, a refused one an
  // error line; either way no report is ever sent from this component.
  void Inject(engine::Container& container) override;

  // Reports unless a report already succeeded today.
  void Access();

  std::string CountryCode() const;
  std::string Platform() const { return "android"; }
  // The report endpoint; "" when no usable server address is set.
  const std::string& Url() const { return url; }

  // The UTC calendar date as "YYYY-MM-DD", the form stored under lastAccess.
  static std::string ShortDate(std::chrono::system_clock::time_point time);

 protected:
  void OnDestroy() override;

 private:
  friend class EveryDay;

  // Whether a report already succeeded today; sets isInstall.
  bool DidAccessToday();
  void CreateFormAndPost();
  engine::Task PostAccess(engine::FormFields form, std::int32_t retryCount);
  std::string Today() const;

  const ReportingServices* services_ = nullptr;  // the container's context, injected
  engine::HttpOptions httpOptions_;
  std::function<void(long status)> onAttemptAnswered_;
  std::string url;
  bool isInstall = false;
  bool reportStarted_ = false;  // one report per run, whatever calls come
  engine::HttpRequestId pending_ = 0;
};

}  // namespace Tavilo
