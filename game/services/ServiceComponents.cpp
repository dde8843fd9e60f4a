#include "game/GameComponents.h"

#include "engine/assets/ComponentRegistry.h"
#include "game/services/ThirdPartyManager.h"

namespace game {

void RegisterServiceComponents(engine::ComponentRegistry& registry) {
  registry.Register<ThirdPartyManager>("ThirdPartyManager");
}

}  // namespace game
