#include "game/stages/Stage.h"

#include "engine/core/Object.h"
#include "engine/core/Scene.h"

namespace game {

void Stage::ActivateStage() { GetObject().SetActive(true); }

void Stage::DeActivateStage() {
  GetObject().SetActive(false);
  GetScene().Destroy(GetObject());
}

}  // namespace game
