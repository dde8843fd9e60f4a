// The root of the publisher's reporting package. It adds the identifiers, the referrer and the
// access report to its object and starts the report once both the identifiers and the referrer
// are known.
//
// Wiring: the container that composes the scene binds a ReportingContext, and the root and its
// companions take it by injection like every other component. So a root from scene data, or one
// made by EveryDay::Instance(scene) at any time once the scene has its injector, reports with
// the context of its own scene, whatever else was composed or torn down before; a composition
// without the binding stops with the container's line naming it. The root is bound to nothing
// itself and is handed none of the game's services. The frame loop must poll the HTTP client
// and update the social SDK.
#pragma once

#include <string>
#include <string_view>

#include "engine/core/Handle.h"
#include "game/reporting/ReportingSetup.h"
#include "game/reporting/Singleton.h"

namespace engine {
class Container;
}

namespace Tavilo {

class Identifier;
class Referrer;
class Accessor;

class EveryDay : public Singleton<EveryDay> {
 public:
  static constexpr std::string_view kShortName = "EveryDay";
  static constexpr std::string_view kFullName = "Tavilo.EveryDay";

  EveryDay() = default;
  // Takes the scene's ReportingContext; the container stops the composition when none is bound.
  void Inject(engine::Container& container) override;

  // The custom user identifier of the installation, for the game's use.
  static std::string CustomUserID(engine::Scene& scene);

  // The companions on this object; empty when the root was made in a scene no container
  // composes (or a companion was destroyed).
  engine::Ref<Identifier> identifier;
  engine::Ref<Referrer> referrer;
  engine::Ref<Accessor> accessor;

 protected:
  void OnCreate() override;

 private:
  void OnIdentifierReady();
  void OnReferrerReady();
  void TryToSetAccessReady();
  bool IsReadyToAccess() const;
  void OnAccessReady();

  bool composed_ = false;  // injected by the scene's container
};

}  // namespace Tavilo
