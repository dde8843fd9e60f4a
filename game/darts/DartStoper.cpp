/*
 * Ends the flight when the tip meets an obstacle or the playfield; StopDartFly itself ignores
 * repeated contacts.
 */
#include "game/darts/DartStoper.h"

#include "engine/physics/Contact.h"
#include "game/darts/Dart.h"
#include "game/world/Layers.h"

namespace game {

void DartStoper::OnTriggerEnter(const engine::Contact& contact) {
  if (contact.otherLayer != Layers::kObstacle && contact.otherLayer != Layers::kPlayfield) return;
  if (Dart* dart = _dart.Get()) dart->StopDartFly();
}

}  // namespace game
