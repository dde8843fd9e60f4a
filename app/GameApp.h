// The program's game: the designer data read from the asset folder, the devices opened and the
// desktop stand-ins built on the data folder and the build settings, the scene given the systems
// of a window or of a headless run, and the game composed on it (game/compose/ComposedGame.h).
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <glm/glm.hpp>
#include <memory>
#include <string>

#include "app/BuildSettings.h"
#include "engine/assets/LoadResult.h"

namespace engine {
class Container;
class Scene;
}  // namespace engine

namespace game {
class GameManager;
class OutsideServices;
struct DesignerReload;
}  // namespace game
namespace platform {
class DesktopHaptics;
}

namespace app {

struct GameAppConfig {
  std::filesystem::path assetDir;
  std::filesystem::path dataDir;
  BuildSettings build;
  bool silent = false;                // no sound device at all (headless runs)
  glm::ivec2 viewportSize{540, 960};  // the window's drawable size, or the headless one
  // Adds the systems of a window (renderer, touch input) once the engine's own are in place and
  // before the scene file is built.
  std::function<void(engine::Scene&)> prepareScene;
  uint64_t seed = 1;
};

class GameApp {
 public:
  // Loads and composes; on a fault of the data returns nothing with one line in `error`.
  static std::unique_ptr<GameApp> Create(const GameAppConfig& config, std::string& error);
  ~GameApp();

  engine::Scene& GetScene();
  engine::Container& GetContainer();
  game::GameManager& GetGameManager();
  // The outside stand-ins the app and its tools observe (trace, developer overlay).
  platform::DesktopHaptics& GetHaptics();
  game::OutsideServices& GetOutsideServices();
  // Tells every camera of the scene the new size of the window's drawable area.
  void SetViewportSize(glm::ivec2 size);

  // Live editing: the designer data read again from the asset folder into the running game (see
  // game::ComposedGame::ReloadDesignerData); on a fault nothing changes and the one line is
  // returned.
  const std::filesystem::path& AssetDir() const;
  engine::LoadResult<game::DesignerReload> ReloadDesignerData();

 private:
  struct Parts;
  explicit GameApp(std::unique_ptr<Parts> parts);
  std::unique_ptr<Parts> parts_;
};

// $XDG_DATA_HOME/popfield, or ~/.local/share/popfield.
std::filesystem::path DefaultDataDir();

}  // namespace app
