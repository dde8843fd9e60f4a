// Registers the engine's component types, each subsystem's own (interface, drawing, sound,
// physics, animation), for scene and template files. It sits above the subsystems so that
// none of them, and not the asset loaders, has to know the others.
#pragma once

namespace engine {

class ComponentRegistry;

void RegisterEngineComponents(ComponentRegistry& registry);

}  // namespace engine
