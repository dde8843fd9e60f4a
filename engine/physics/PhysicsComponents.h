// Registers the physics components (rigid bodies, sphere, box and capsule colliders) with their
// designer fields, for scene and template files.
#pragma once

namespace engine {

class ComponentRegistry;

void RegisterPhysicsComponents(ComponentRegistry& registry);

}  // namespace engine
