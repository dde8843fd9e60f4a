#include "game/GameComponents.h"

#include "engine/assets/ComponentRegistry.h"
#include "game/world/Target.h"
#include "game/world/Trolly.h"
#include "game/world/NonTarget.h"
#include "game/world/Bomb.h"
#include "game/world/TargetSplashMask.h"
#include "game/world/TargetExplosionParticle.h"

namespace game {

void RegisterWorldComponents(engine::ComponentRegistry& registry) {
  registry.Register<Target>("Target");
  registry.Register<Trolly>("Trolly");
  registry.Register<NonTarget>("NonTarget");
  registry.Register<Bomb>("Bomb");
  registry.Register<TargetSplashMask>("TargetSplashMask");
  registry.Register<TargetExplosionParticle>("TargetExplosionParticle");
}

}  // namespace game
