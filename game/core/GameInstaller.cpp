#include "game/core/GameInstaller.h"

#include "game/core/DataManager.h"
#include "game/core/GameManager.h"
#include "game/core/GameSettings.h"
#include "game/core/ResourceManager.h"

namespace game {

void GameInstaller::InstallBindings(engine::Container& container) {
  container.BindSingle<GameManager>();
  container.BindSingle<GameSettings>();
  container.BindSingle<ResourceManager>();
  // Initialisable: the container runs its Initialize with the others after the creation hooks.
  container.BindSingle<DataManager>();
}

}  // namespace game
