// The program's game: the game's assembly (game/compose/AssembledGame.h) handed the desktop
// stand-ins as the build settings set them up, and the scene the systems of a window or of a
// headless run.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <glm/glm.hpp>
#include <memory>
#include <string>

#include "app/BuildSettings.h"
#include "game/compose/AssembledGame.h"

namespace engine {
class Scene;
}

namespace app {

struct GameAppConfig {
  std::filesystem::path assetDir;
  std::filesystem::path dataDir;
  BuildSettings build;
  bool silent = false;                   // no sound device at all (headless runs)
  bool audioAtStart = false;             // the sound output opens at StartAudio (a page's gesture)
  bool soundsDecodedWhenPlayed = false;  // each Ogg Vorbis sound decoded when first played
  glm::ivec2 viewportSize{540, 960};     // the window's drawable size, or the headless one
  // Adds the systems of a window (renderer, touch input) once the engine's own are in place and
  // before the scene file is built.
  std::function<void(engine::Scene&)> prepareScene;
  uint64_t seed = 1;
  // Told each step of the assembly as it ends (game::AssemblyConfig::stepDone); may be empty.
  std::function<void(const char* step)> stepDone;
};

// The game assembled on the desktop stand-ins as the build settings set them up; what it offers
// (the scene, the container, the stand-ins, live editing) is the assembly's.
class GameApp : public game::AssembledGame {
 public:
  // Loads and composes; on a fault of the data returns nothing with one line in `error`.
  static std::unique_ptr<GameApp> Create(const GameAppConfig& config, std::string& error);

 private:
  GameApp() = default;
};

// $XDG_DATA_HOME/popfield, or ~/.local/share/popfield.
std::filesystem::path DefaultDataDir();

}  // namespace app
