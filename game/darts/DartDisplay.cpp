/*
 * Reads and places the body in world space, and hands its trigger contacts to the dart's callback.
 */
#include "game/darts/DartDisplay.h"

#include "engine/core/Object.h"
#include "engine/physics/Contact.h"

namespace game {

glm::vec3 DartDisplay::Position() const {
  return GetObject().GetWorldPosition();
}

void DartDisplay::Position(const glm::vec3& position) {
  GetObject().SetWorldPosition(position);
}

glm::vec3 DartDisplay::Foward() const {
  return GetObject().Forward();
}

void DartDisplay::OnTriggerEnter(const engine::Contact& contact) {
  // Until Dart::Initialize sets the callback, contacts are dropped.
  if (onTriggerEnterCallback && contact.otherCollider)
    onTriggerEnterCallback(*contact.otherCollider);
}

}  // namespace game
