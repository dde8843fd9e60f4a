/*
 * Registers EveryDay under the exact string by which scene data must name it.
 */
#include "game/reporting/ReportingComponents.h"

#include "engine/assets/ComponentRegistry.h"
#include "game/reporting/EveryDay.h"

namespace Tavilo {

void RegisterReportingComponents(engine::ComponentRegistry& registry) {
  registry.Register<EveryDay>("EveryDay");
}

}  // namespace Tavilo
