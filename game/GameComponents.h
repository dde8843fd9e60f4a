// Each subsystem's component types, registered with the component registry with their designer
// fields, so that the scene file and the templates can name them. Each subsystem folder keeps
// its own registrations (<folder>/<Folder>Components.cpp); the game's assembly registers them all
// (game/compose/GameComponents.h).
#pragma once

namespace engine {
class ComponentRegistry;
}

namespace game {

void RegisterStageComponents(engine::ComponentRegistry& registry);
void RegisterDartComponents(engine::ComponentRegistry& registry);
void RegisterWorldComponents(engine::ComponentRegistry& registry);
void RegisterUiComponents(engine::ComponentRegistry& registry);
void RegisterFeedbackComponents(engine::ComponentRegistry& registry);
void RegisterServiceComponents(engine::ComponentRegistry& registry);

}  // namespace game
