// The checked description of an object tree read from a template or scene file, and the builder
// that turns it into dormant scene objects with their components' fields loaded.
//
// An object in a file:
//   {"name": "Balloon",               required; no "/" or "#" in it, and not "."
//    "layer": 11,                     0..31, default 0
//    "active": true,                  default true
//    "position": [0, 0, 0],           local, default 0
//    "rotation": [0, 90, 0],          local; Euler degrees or [w, x, y, z] (see FieldReader.h)
//    "scale": 1 or [1, 1, 1],         local, default 1
//    "components": [{"type": "SphereCollider", "enabled": true, "radius": 0.5}, ...],
//    "children": [ objects ]}
// Components and children are built in file order. "type" and "enabled" (default true) are the
// component's own keys; every other key is a field its registered loader reads.
#pragma once

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <span>
#include <string>
#include <vector>

#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/FieldReader.h"
#include "engine/core/Json.h"
#include "engine/core/LoadResult.h"

namespace engine {

class Object;
class Scene;

struct ComponentDesc {
  const ComponentRegistry::Entry* type = nullptr;
  bool enabled = true;
  Json fields;  // the component's object as written, "type" and "enabled" included
};

struct ObjectDesc {
  std::string name;
  int layer = 0;
  bool active = true;
  glm::vec3 position{0};
  glm::quat rotation{1, 0, 0, 0};
  glm::vec3 scale{1};
  std::vector<ComponentDesc> components;
  std::vector<ObjectDesc> children;
};

// Children nested deeper than this are refused (a damaged file must not exhaust the stack).
inline constexpr int kMaxObjectDepth = 64;

// Reads one object and its subtree, checking everything but the components' own fields (which
// only their loaders know). `parentPath` is the parent's path in messages ("" for a root);
// `placeholder` names the object in messages when its name is missing ("children[2]").
bool ParseObject(ReadContext& context, const Json& node, const std::string& parentPath,
                 const std::string& placeholder, const ComponentRegistry& registry, ObjectDesc& out,
                 int depth = 0);

// Where reference paths start: at the single root (a template: "" is the root, "Body" its
// child), or above the roots (a scene file: "Camera" is a root, "" names nothing).
enum class ReferenceTop { Root, AboveRoots };

// Builds `roots` as dormant objects under `parent` (none: scene roots) and appends them to
// `built`: objects, then every component, then every component's fields, so that references may
// point anywhere in the trees. Nothing is injected and no hook runs. On failure the objects stay
// as far as they got; the caller destroys them (they never ran a hook) or keeps them.
LoadResult<void> BuildDormant(Scene& scene, std::span<const ObjectDesc> roots, Object* parent,
                              ReferenceTop top, const ComponentRegistry& registry,
                              ReadContext& context, std::vector<Object*>& built);

}  // namespace engine
