/*
 * Places the blast, then sizes its effect, starts its trigger and plays its sound.
 */
#include "game/world/Bomb.h"

#include "engine/core/Object.h"
#include "engine/di/Container.h"
#include "game/feedback/AudioHandler.h"
#include "game/world/BalloonDestroyer.h"

namespace game {

void Bomb::Inject(engine::Container& container) {
  _audio.Resolve(container);
}

void Bomb::ExplosionBomb(const glm::vec3& scale, const glm::vec3& position) {
  GetObject().SetWorldPosition(position);
  // Effect and trigger scale separately: an exploded object of scale 2 gives 0.8 here and 1.2 for
  // the trigger.
  if (engine::Object* effect = _explosionParticle.Get()) effect->SetLocalScale(scale * 0.4f);
  if (BalloonDestroyer* destroyer = _destroyer.Get()) destroyer->DoDestroy(scale * 0.6f);
  _audio->Play_explosion();
}

}  // namespace game
