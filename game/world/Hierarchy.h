// Looking up the scene hierarchy for the component that owns an object: the stage a balloon
// belongs to, the carrier it rides, the obstacle a collider is part of.
#pragma once

#include "engine/core/Object.h"

namespace game {

// The nearest T on `from`'s parent or further up; with `includeSelf`, `from` itself first.
template <class T>
T* FindInAncestors(const engine::Object& from, bool includeSelf = false) {
  for (const engine::Object* o = includeSelf ? &from : from.GetParent(); o; o = o->GetParent()) {
    if (o->IsDestroyed()) continue;
    if (T* found = o->GetComponent<T>()) return found;
  }
  return nullptr;
}

}  // namespace game
