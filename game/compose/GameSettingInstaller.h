// The designer settings asset: the four settings records of the game, read from one settings
// file and bound into the container as instances of their own types.
#pragma once

#include <filesystem>
#include <memory>

#include "engine/core/LoadResult.h"
#include "engine/di/Container.h"
#include "game/core/GameSettings.h"
#include "game/feedback/AudioHandler.h"
#include "game/feedback/MainCam.h"
#include "game/hub/ResourceManager.h"

namespace engine {
class AssetLibrary;
}

namespace game {

class GameSettingInstaller : public engine::Installer {
 public:
  AudioHandler::Settings audioHandlerSettings;
  ResourceManager::Settings resourceManagerSettings;
  MainCam::Settings mainCamSettings;
  GameSettings::Settings gameSettings;

  // Reads the settings file; templates, sprites and materials are looked up in `assets` by id.
  // Every fault names the file and the field.
  static engine::LoadResult<std::unique_ptr<GameSettingInstaller>> Load(
      const std::filesystem::path& file, const engine::AssetLibrary& assets);

  void InstallBindings(engine::Container& container) override;
};

}  // namespace game
