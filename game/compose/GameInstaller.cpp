#include "game/compose/GameInstaller.h"

#include "game/core/GameSettings.h"
#include "game/hub/DataManager.h"
#include "game/hub/GameManager.h"
#include "game/hub/ResourceManager.h"

namespace game {

void GameInstaller::InstallBindings(engine::Container& container) {
  container.BindSingle<GameManager>();
  container.BindSingle<GameSettings>();
  container.BindSingle<ResourceManager>();
  // Initialisable: the container runs its Initialize with the others after the creation hooks.
  container.BindSingle<DataManager>();
}

}  // namespace game
