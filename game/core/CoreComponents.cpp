/*
 * Ties the GameInstaller type to the name by which data files refer to it.
 */
#include "game/GameComponents.h"

#include "engine/assets/ComponentRegistry.h"
#include "game/core/GameInstaller.h"

namespace game {

void RegisterCoreComponents(engine::ComponentRegistry& registry) {
  registry.Register<GameInstaller>("GameInstaller");
}

}  // namespace game
