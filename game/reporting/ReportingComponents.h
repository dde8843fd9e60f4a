// Lets the scene file name the reporting package's root ("EveryDay"), so the start scene can
// hold it as data. Its companions are never named by data: the root adds them itself.
#pragma once

namespace engine {
class ComponentRegistry;
}

namespace Tavilo {

void RegisterReportingComponents(engine::ComponentRegistry& registry);

}  // namespace Tavilo
