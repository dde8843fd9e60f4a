/*
 * Runs a blast as a scale tween on a trigger: DoDestroy starts the growth, OnTriggerEnter passes
 * the blast on to what the trigger meets, and the tween's completion destroys the object.
 */
#include "game/world/BalloonDestroyer.h"

#include "engine/core/Object.h"
#include "engine/core/Scene.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Contact.h"
#include "engine/tween/ObjectTweens.h"
#include "game/world/Layers.h"
#include "game/world/NonTarget.h"
#include "game/world/Target.h"
#include "game/world/Trolly.h"

namespace game {

void BalloonDestroyer::DoDestroy(const glm::vec3& scale) {
  engine::Object& object = GetObject();
  object.SetLocalScale(glm::vec3(0));
  if (engine::Collider* collider = _collider.Get()) collider->SetEnabled(true);
  // A second call replaces the running growth, so two tweens never drive the scale at once.
  _growTween.Kill();
  _growTween = engine::DoScale(object, scale, kGrowSeconds)
                   .SetEase(engine::Ease::OutQuart)
                   .OnComplete([this] { GetScene().Destroy(GetObject()); });
}

void BalloonDestroyer::OnTriggerEnter(const engine::Contact& contact) {
  engine::Object* other = contact.other;
  if (!other) return;
  switch (contact.otherLayer) {
    case Layers::kBalloon:
      if (Target* target = other->GetComponent<Target>()) target->OnExplosion();
      break;
    case Layers::kObstacle: {
      // The push starts from the trigger's own centre. NonTarget and Trolly are looked up
      // separately, so an object with both gets both calls.
      const glm::vec3 from = GetObject().GetWorldPosition();
      if (NonTarget* obstacle = other->GetComponent<NonTarget>()) obstacle->OnExplosion(from);
      if (Trolly* carrier = other->GetComponent<Trolly>()) carrier->OnExplosion(from);
      break;
    }
    default:
      break;
  }
}

}  // namespace game
