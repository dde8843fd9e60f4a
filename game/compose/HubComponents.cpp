/*
 * Enters the GameInstaller component type in the registry under its own type name.
 */
#include "game/compose/GameComponents.h"

#include "engine/assets/ComponentRegistry.h"
#include "game/compose/GameInstaller.h"

namespace game {

void RegisterHubComponents(engine::ComponentRegistry& registry) {
  registry.Register<GameInstaller>("GameInstaller");
}

}  // namespace game
