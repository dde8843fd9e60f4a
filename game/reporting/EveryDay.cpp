#include "game/reporting/EveryDay.h"

#include "engine/core/Handle.h"
#include "engine/core/Object.h"
#include "game/reporting/Accessor.h"
#include "game/reporting/Identifier.h"
#include "game/reporting/Referrer.h"
#include "game/reporting/ReportingLog.h"

namespace Tavilo {

namespace {

std::optional<ReportingContext>& Context() {
  static thread_local std::optional<ReportingContext> context;
  return context;
}

}  // namespace

void EveryDay::Setup(const ReportingServices& services, const ReportingConfig& config) {
  Context().reset();
  Context().emplace(ReportingContext{services, config});
}

void EveryDay::ClearSetup() {
  Context().reset();
}

std::string EveryDay::CustomUserID(engine::Scene& scene) {
  EveryDay& root = Instance(scene);
  Identifier* identifier = root.identifier.Get();
  return identifier ? identifier->CustomUser() : std::string();
}

void EveryDay::OnCreate() {
  // The game keeps one scene for the life of the process, so the object survives as it is.
  const std::optional<ReportingContext>& context = Context();
  if (!context) {
    LogError("Tavilo.EveryDay was created before EveryDay::Setup: no access report is sent.");
    return;
  }
  engine::Object& object = GetObject();
  const engine::Ref<EveryDay> self(this);

  Identifier& addedIdentifier = object.AddComponent<Identifier>(context->services);
  identifier = &addedIdentifier;
  addedIdentifier.onIdentifierReady.Add([self] {
    if (EveryDay* root = self.Get()) root->OnIdentifierReady();
  });
  Referrer& addedReferrer = object.AddComponent<Referrer>(context->services);
  referrer = &addedReferrer;
  addedReferrer.onReferrerReady.Add([self] {
    if (EveryDay* root = self.Get()) root->OnReferrerReady();
  });
  accessor = &object.AddComponent<Accessor>(context->services, context->config);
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
