// The game composed on its single scene, in the order the game relies on:
// 1. the installers bind the plain services and the settings records (the scene's GameInstaller,
//    the designer settings, then any other installer component the scene holds), then the scene
//    binds the components that others have injected, the first found of each type;
// 2. every component of the scene is injected before any creation hook runs (GameManager is made
//    here, and subscribes first to both state subjects);
// 3. the creation hooks run;
// 4. Initialize runs on every initialisable binding, after all creation hooks;
// 5. the start hooks run in the first frame.
// Before anything is injected the scene is checked for every component the game cannot work
// without (SceneBindings.h): a missing one stops the composition with one line naming it.
//
// Ownership: the composed game owns the scene and the container and destroys the scene first, so
// that the components' teardown hooks still reach the services. The designer data and the
// services must outlive it.
//
// Live editing: ReloadDesignerData reads the designer data and the scene file again and brings
// the running game up to them in place, or, on any fault, changes nothing (the last good data
// stays) and returns the same one line a start would have stopped with.
#pragma once

#include <filesystem>
#include <glm/glm.hpp>
#include <memory>
#include <vector>

#include "engine/core/Handle.h"
#include "engine/core/Json.h"
#include "engine/core/LoadResult.h"
#include "engine/di/Required.h"

namespace engine {
class Container;
class Object;
class Scene;
}  // namespace engine

namespace game {

class CheckedRemoteSettings;
class DesignerData;
class GameManager;
struct GameServices;

// What a reload of the designer data changed in the running game.
struct DesignerReload {
  bool stagePrepared = false;  // the stage shown was prepared again from the new data
  size_t sceneComponents = 0;  // scene components that read their changed fields again
  size_t sceneObjects = 0;     // scene objects that took a changed placement or active flag
};

class ComposedGame {
 public:
  // Builds `sceneFile` into `scene`, whose systems (physics, tweens, the interface layer, whatever
  // drives the services) are in place already, and composes it. The cameras get `viewportSize`
  // before their creation hooks fit them. On a fault of the scene returns one line.
  static engine::LoadResult<std::unique_ptr<ComposedGame>> Compose(
      std::unique_ptr<engine::Scene> scene, const std::filesystem::path& sceneFile,
      DesignerData& data, const GameServices& services, glm::ivec2 viewportSize);
  ~ComposedGame();

  engine::Scene& GetScene() { return *scene_; }
  engine::Container& GetContainer() { return *container_; }
  GameManager& GetGameManager() { return *gameManager_; }
  // Tells every camera of the scene the new size of the drawable area.
  void SetViewportSize(glm::ivec2 size);

  // Reads `data`'s folder again (the data this game was composed from) and, when every file is
  // sound and the scene's layout is unchanged, puts the new data in place, brings the scene's
  // changed values in and has the game manager prepare the stage shown again. The stored data,
  // the game state and everything outside the designer data stay as they are.
  engine::LoadResult<DesignerReload> ReloadDesignerData(DesignerData& data);

 private:
  ComposedGame() = default;

  // What the game is bound to instead of the remote settings handed in: the same, with the
  // server's values held to the designer's rules.
  std::unique_ptr<CheckedRemoteSettings> remoteSettings_;
  std::unique_ptr<engine::Container> container_;
  std::unique_ptr<engine::Scene> scene_;  // declared last: goes first
  engine::Required<GameManager> gameManager_;
  // The scene file as the running scene was built from it, and the roots it made, in file order.
  engine::Json sceneDocument_;
  std::vector<engine::Ref<engine::Object>> sceneRoots_;
};

}  // namespace game
