#include "game/GameComponents.h"

#include "engine/assets/ComponentRegistry.h"
#include "game/darts/Dart.h"

namespace game {

void RegisterDartComponents(engine::ComponentRegistry& registry) {
  registry.Register<Dart>("Dart");
}

}  // namespace game
