// The scene file: the single scene's root objects, in the template format (see ObjectTree.h),
// built dormant so that the game's composition decides when injection and hooks run.
//
// A scene file is an array of root objects: [{"name": "Main Camera", ...}, {"name": "Stage"}].
// Reference paths start with a root's name: "Main Camera/Aim#Aim".
#pragma once

#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "engine/core/Json.h"
#include "engine/core/LoadResult.h"

namespace engine {

class AssetLibrary;
class ComponentRegistry;
class Object;
class Scene;

// Builds every root of the file dormant (nothing injected, no hook run) and returns them in file
// order. On an error nothing is left in the scene that ever runs a hook: what was built is
// destroyed (and freed at the end of the frame).
LoadResult<std::vector<Object*>> LoadScene(Scene& scene, const std::filesystem::path& file,
                                           const ComponentRegistry& registry,
                                           const AssetLibrary& assets);
// As LoadScene, for a document already parsed; `file` names it in messages.
LoadResult<std::vector<Object*>> BuildScene(Scene& scene, const Json& document,
                                            const std::string& file,
                                            const ComponentRegistry& registry,
                                            const AssetLibrary& assets);

// Brings several dormant roots to life as one: the scene's injector runs on every component of
// every root before the first creation hook of any of them (Scene::BringToLife does this for one
// root). Until the scene does it natively, the roots are gathered under a dormant holder object
// for the call: during their creation hooks they have that holder as parent, and scene.Find by a
// root's name does not find them. After the call they are roots again and the holder is
// destroyed.
// `roots` must have no parent.
void BringToLifeTogether(Scene& scene, std::span<Object* const> roots);

}  // namespace engine
