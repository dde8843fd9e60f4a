// Registers every component type of the game with the component registry, with its designer
// fields, so that the scene file and the templates can name them. Each subsystem folder keeps
// its own registrations (<folder>/<Folder>Components.cpp).
#pragma once

namespace engine {
class ComponentRegistry;
}

namespace game {

void RegisterGameComponents(engine::ComponentRegistry& registry);

void RegisterHubComponents(engine::ComponentRegistry& registry);
void RegisterStageComponents(engine::ComponentRegistry& registry);
void RegisterDartComponents(engine::ComponentRegistry& registry);
void RegisterWorldComponents(engine::ComponentRegistry& registry);
void RegisterUiComponents(engine::ComponentRegistry& registry);
void RegisterFeedbackComponents(engine::ComponentRegistry& registry);
void RegisterServiceComponents(engine::ComponentRegistry& registry);

}  // namespace game
