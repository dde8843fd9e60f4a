// Registers the drawing components (camera, light and background, meshes, sprites, trails,
// particle effects) with their designer fields, for scene and template files.
#pragma once

namespace engine {

class ComponentRegistry;

void RegisterRenderComponents(ComponentRegistry& registry);

}  // namespace engine
