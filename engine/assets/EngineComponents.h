// Registers the engine's own component types (interface pieces, physics bodies and colliders,
// renderers) with their designer fields, for scene and template files.
#pragma once

namespace engine {

class ComponentRegistry;

void RegisterEngineComponents(ComponentRegistry& registry);

}  // namespace engine
