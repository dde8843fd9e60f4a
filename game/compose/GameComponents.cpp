/*
 * Runs the registration functions of the hub and six subsystems on one registry, so a single call
 * covers them.
 */
#include "game/compose/GameComponents.h"

namespace game {

void RegisterGameComponents(engine::ComponentRegistry& registry) {
  RegisterHubComponents(registry);
  RegisterStageComponents(registry);
  RegisterDartComponents(registry);
  RegisterWorldComponents(registry);
  RegisterUiComponents(registry);
  RegisterFeedbackComponents(registry);
  RegisterServiceComponents(registry);
}

}  // namespace game
