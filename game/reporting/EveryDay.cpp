#include "game/reporting/EveryDay.h"

#include "engine/core/Handle.h"
#include "engine/core/Object.h"
#include "engine/di/Container.h"
#include "game/reporting/Accessor.h"
#include "game/reporting/Identifier.h"
#include "game/reporting/Referrer.h"
#include "game/reporting/ReportingLog.h"

namespace Tavilo {

void EveryDay::Inject(engine::Container& container) {
  // Resolved for its check alone: the companions take the context themselves.
  container.Resolve<ReportingContext>();
  composed_ = true;
}

std::string EveryDay::CustomUserID(engine::Scene& scene) {
  EveryDay& root = Instance(scene);
  Identifier* identifier = root.identifier.Get();
  return identifier ? identifier->CustomUser() : std::string();
}

void EveryDay::OnCreate() {
  // The game keeps one scene for the life of the process, so the object survives as it is.
  if (!composed_) {
    LogError(
        "Tavilo.EveryDay was created in a scene no container composes: no access report is "
        "sent.");
    return;
  }
  // Added to a live object, each companion is injected by the same container before its
  // creation hook.
  engine::Object& object = GetObject();
  const engine::Ref<EveryDay> self(this);

  Identifier& addedIdentifier = object.AddComponent<Identifier>();
  identifier = &addedIdentifier;
  addedIdentifier.onIdentifierReady.Add([self] {
    if (EveryDay* root = self.Get()) root->OnIdentifierReady();
  });
  Referrer& addedReferrer = object.AddComponent<Referrer>();
  referrer = &addedReferrer;
  addedReferrer.onReferrerReady.Add([self] {
    if (EveryDay* root = self.Get()) root->OnReferrerReady();
  });
  accessor = &object.AddComponent<Accessor>();
}

void EveryDay::OnIdentifierReady() {
  TryToSetAccessReady();
}
void EveryDay::OnReferrerReady() {
  TryToSetAccessReady();
}

void EveryDay::TryToSetAccessReady() {
  if (IsReadyToAccess()) OnAccessReady();
}

bool EveryDay::IsReadyToAccess() const {
  const Identifier* ids = identifier.Get();
  const Referrer* refer = referrer.Get();
  return ids && refer && ids->IsIdentifierReady() && refer->IsReferrerReady();
}

void EveryDay::OnAccessReady() {
  Accessor* report = accessor.Get();
  if (report && !report->DidAccessToday()) report->CreateFormAndPost();
}

}  // namespace Tavilo
