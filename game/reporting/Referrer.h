// The install referrer of the access report: the network stored by an earlier run, or a search
// of up to 30 s of real time for the social SDK's deferred app link.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "engine/core/Component.h"
#include "engine/di/Required.h"
#include "engine/tasks/Task.h"
#include "game/reporting/Callbacks.h"
#include "game/reporting/Network.h"
#include "game/reporting/ReportingSetup.h"

namespace platform {
struct AppLinkResult;
}

namespace Tavilo {

class Referrer : public engine::Component {
 public:
  static constexpr const char* referrer = "PREF_REFERRER";
  static constexpr float findReferTimeOut = 30;

  // Takes the reporting context bound in the scene's container. Made by the package's root only.
  void Inject(engine::Container& container) override;

  // Invoked once the referrer is known or given up.
  Callbacks onReferrerReady;
  // The deferred deep link's target address found in this run; "" otherwise.
  std::string ReferrerContent;

  bool IsReferrerReady() const { return isReferrerReady; }
  // The stored network; absent when none is stored. Writing an absent value stores nothing, so
  // a stored referrer is never removed.
  std::optional<Tavilo::Network> Network() const;
  void Network(std::optional<Tavilo::Network> value);

 protected:
  void OnStart() override;

 private:
  bool AlreadyHasReferrer() const;
  void CompleteFind();
  engine::Task FindRefer();
  engine::Task FindFacebookRefer();
  void FetchAppLinkCallback(const platform::AppLinkResult& result);

  engine::Required<const ReportingContext> context_;
  bool isReferrerReady = false;
};

}  // namespace Tavilo
