/*
 * Turns the head a fixed step per update and sorts trigger contacts by layer, hiding what it meets
 * at zero scale instead of destroying it.
 */
#include "game/world/RollerHead.h"

#include <glm/gtc/quaternion.hpp>

#include "engine/core/Object.h"
#include "engine/di/Container.h"
#include "engine/physics/Contact.h"
#include "game/services/ThirdPartyManager.h"
#include "game/world/Hierarchy.h"
#include "game/world/Layers.h"
#include "game/world/NonTarget.h"
#include "game/world/Trolly.h"

namespace game {

void RollerHead::Inject(engine::Container& container) {
  _thirdPartyManager.Resolve(container);
}

void RollerHead::OnUpdate() {
  engine::Object& object = GetObject();
  // Multiplying on the right turns the head about its own x axis; at 20 degrees, 18 updates make a
  // full turn.
  object.SetLocalRotation(object.GetLocalRotation() *
                          glm::angleAxis(glm::radians(kSpinDegreesPerFrame), glm::vec3(1, 0, 0)));
}

void RollerHead::OnTriggerEnter(const engine::Contact& contact) {
  if (engine::Object* other = contact.other) {
    switch (contact.otherLayer) {
      case Layers::kSplash:
      case Layers::kBalloon:
        other->SetLocalScale(glm::vec3(0));
        break;
      case Layers::kObstacle:
        // Carriers come first because they hold a NonTarget too, and OnDisappear also ends their
        // physics.
        if (Trolly* carrier = other->GetComponent<Trolly>()) {
          carrier->OnDisappear();
        } else if (NonTarget* obstacle = FindInAncestors<NonTarget>(*other, true)) {
          obstacle->GetObject().SetLocalScale(glm::vec3(0));
        }
        break;
      default:
        break;
    }
  }
  // Also runs when the other object is null or its layer matched no case.
  _thirdPartyManager->TriggerLightImpact();
}

}  // namespace game
