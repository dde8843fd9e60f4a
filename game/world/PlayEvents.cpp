/*
 * Finds the scene's PlayEvents, adding one when there is none yet.
 */
#include "game/world/PlayEvents.h"

#include <memory>

namespace game {

PlayEvents& PlayEvents::Of(engine::Scene& scene) {
  if (auto* events = scene.GetSystem<PlayEvents>()) return *events;
  return scene.AddSystem(std::make_unique<PlayEvents>());
}

}  // namespace game
