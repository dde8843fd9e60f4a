/*
 * Starts one timer of `_time` seconds, whose callback destroys the object.
 */
#include "game/world/ObjectAutoDestroy.h"

#include "engine/core/Object.h"
#include "engine/core/Scene.h"
#include "game/core/SomeUtils.h"

namespace game {

void ObjectAutoDestroy::OnStart() {
  SomeUtils::timer(*this, _time, [this] { GetScene().Destroy(GetObject()); });
}

}  // namespace game
