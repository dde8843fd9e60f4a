#include "game/GameComponents.h"

#include "engine/assets/ComponentRegistry.h"
#include "game/feedback/MainCam.h"
#include "game/feedback/AudioHandler.h"

namespace game {

void RegisterFeedbackComponents(engine::ComponentRegistry& registry) {
  registry.Register<MainCam>("MainCam");
  registry.Register<AudioHandler>("AudioHandler");
}

}  // namespace game
