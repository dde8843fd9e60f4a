// Registers every component type of the game with the component registry, with its designer
// fields, so that the scene file and the templates can name them: the assembly's own (the scene's
// GameInstaller) and each subsystem's (game/GameComponents.h).
#pragma once

namespace engine {
class ComponentRegistry;
}

namespace game {

void RegisterGameComponents(engine::ComponentRegistry& registry);

void RegisterHubComponents(engine::ComponentRegistry& registry);

}  // namespace game
