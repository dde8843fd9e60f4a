// What a contact callback learns about a new contact: the other object, its layer and collider,
// where the two touch, and how fast they met.
#pragma once

#include <glm/glm.hpp>

#include "engine/core/Handle.h"

namespace engine {

class Object;
class Collider;

// Handed to OnTriggerEnter / OnCollisionEnter of every component on the object that owns the
// touched collider. The raw pointers are valid during the callback only; keep `otherRef` (or a
// Ref to the collider) across frames.
struct Contact {
  Object* other = nullptr;
  Ref<Object> otherRef;
  int otherLayer = 0;
  Collider* otherCollider = nullptr;
  Collider* collider = nullptr;  // the receiving object's own collider that was touched
  glm::vec3 point{0};            // world space, on the touching surfaces
  glm::vec3 normal{0};           // unit, pointing from the other collider towards this one
  // This object's body velocity minus the other's, as they were before the step that brought
  // them together (static colliders count as still).
  glm::vec3 relativeVelocity{0};
  bool isTrigger = false;  // at least one of the two colliders is a trigger
};

}  // namespace engine
