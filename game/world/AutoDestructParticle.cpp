/*
 * Polls the particle effect from a task started on enabling, and ends that task once the object is
 * deactivated or destroyed.
 */
#include "game/world/AutoDestructParticle.h"

#include "engine/core/Handle.h"
#include "engine/core/Object.h"
#include "engine/core/Scene.h"
#include "engine/render/ParticleSystem.h"

namespace game {

void AutoDestructParticle::OnEnable() {
  // A component disabled and enabled again keeps one check running, not two.
  StopAllTasks();
  StartTask(CheckIfAlive());
}

engine::Task AutoDestructParticle::CheckIfAlive() {
  engine::Ref<engine::ParticleSystem> effect(GetObject().GetComponent<engine::ParticleSystem>());
  if (!effect) co_return;
  while (true) {
    // Waiting before the first test gives the effect half a second to start.
    co_await engine::WaitSeconds(kCheckSeconds);
    // Fetched again after each wait, since the effect may have been destroyed meanwhile.
    engine::ParticleSystem* system = effect.Get();
    if (!system) co_return;
    if (system->IsAlive(true)) continue;
    if (OnlyDeactivate) {
      GetObject().SetActive(false);
    } else {
      GetScene().Destroy(GetObject());
    }
    co_return;
  }
}

}  // namespace game
