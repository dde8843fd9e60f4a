// The scene components that others have injected, or that the container must initialise, bound
// from the scene under their own types: the first one found of each type, unless an installer
// bound that type already. The list lives in SceneBindings.cpp, in one place, with who cannot
// work without each one. A required component the scene lacks stops the composition before
// anything is injected, with one line naming it, so that no component (nor any object made later
// from a template) ever meets a missing collaborator.
#pragma once

#include <filesystem>
#include <string_view>
#include <vector>

#include "engine/core/LoadResult.h"

namespace engine {
class Container;
class Object;
}  // namespace engine

namespace game {

// Binds the listed components found below `roots`, in the list's order (which is also the order
// their Initialize runs in). On a missing required one: "<scene file>: the scene has no MainCam,
// which the game needs".
engine::LoadResult<void> BindSceneComponents(engine::Container& container,
                                             const std::vector<engine::Object*>& roots,
                                             const std::filesystem::path& sceneFile);

// The line for a scene that lacks a component `who` needs ("the game", or a component's type).
engine::LoadError MissingFromScene(const std::filesystem::path& sceneFile, std::string_view type,
                                   std::string_view who);

}  // namespace game
