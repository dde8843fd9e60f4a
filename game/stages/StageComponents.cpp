#include "game/GameComponents.h"

#include "engine/assets/ComponentRegistry.h"
#include "game/stages/StageManager.h"
#include "game/stages/Stage.h"

namespace game {

void RegisterStageComponents(engine::ComponentRegistry& registry) {
  registry.Register<StageManager>("StageManager");
  registry.Register<Stage>("Stage");
}

}  // namespace game
