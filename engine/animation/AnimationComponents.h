// Registers the animator (clips of keyed values played by trigger) with its designer fields, for
// scene and template files.
#pragma once

namespace engine {

class ComponentRegistry;

void RegisterAnimationComponents(ComponentRegistry& registry);

}  // namespace engine
