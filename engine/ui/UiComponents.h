// Registers the interface components (images, texts, rectangles, canvases, buttons) with their
// designer fields, for scene and template files.
#pragma once

namespace engine {

class ComponentRegistry;

void RegisterUiComponents(ComponentRegistry& registry);

}  // namespace engine
