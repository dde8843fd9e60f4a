// The root of the publisher's reporting package. It adds the identifiers, the referrer and the
// access report to its object and starts the report once both the identifiers and the referrer
// are known.
//
// Wiring: the application calls EveryDay::Setup once with the services and settings, then
// EveryDay::Instance(scene) (or loads an EveryDay from scene data); the frame loop must poll the
// HTTP client and update the social SDK. Not wired by the game's container.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "engine/core/Handle.h"
#include "game/reporting/ReportingSetup.h"
#include "game/reporting/Singleton.h"

namespace Tavilo {

class Identifier;
class Referrer;
class Accessor;

class EveryDay : public Singleton<EveryDay> {
 public:
  static constexpr std::string_view kShortName = "EveryDay";
  static constexpr std::string_view kFullName = "Tavilo.EveryDay";

  EveryDay() = default;
  std::string_view TypeName() const override { return kShortName; }

  // What every EveryDay created afterwards on this thread is given. ClearSetup forgets it; the
  // services must outlive every EveryDay made with them.
  static void Setup(const ReportingServices& services, const ReportingConfig& config);
  static void ClearSetup();

  // The custom user identifier of the installation, for the game's use.
  static std::string CustomUserID(engine::Scene& scene);

  // The companions on this object; empty when the package was not set up (or a companion was
  // destroyed).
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
};

}  // namespace Tavilo
