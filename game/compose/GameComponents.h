// Registers every component type of the game with the component registry, with its designer
// fields, so that the scene file and the templates can name them: the assembly's own and each
// subsystem's (game/GameComponents.h).
#pragma once

#include "game/GameComponents.h"

namespace game {

void RegisterGameComponents(engine::ComponentRegistry& registry);

// The assembly's own: the scene's GameInstaller.
void RegisterHubComponents(engine::ComponentRegistry& registry);

}  // namespace game
