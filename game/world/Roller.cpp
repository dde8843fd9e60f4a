/*
 * Shows the roller in a given material, sweeps it along z and hides it again on arrival, ready for
 * another call.
 */
#include "game/world/Roller.h"

#include "engine/core/Object.h"
#include "engine/render/MeshRenderer.h"
#include "engine/tween/ObjectTweens.h"
#include "game/world/RollerHead.h"

namespace game {

void Roller::StartRemove(std::shared_ptr<const engine::Material> mat, float speed) {
  engine::Object& object = GetObject();
  object.SetActive(true);
  if (RollerHead* head = _head.Get())
    if (engine::MeshRenderer* renderer = head->meshRenderer.Get())
      renderer->material = std::move(mat);
  object.SetWorldPosition({0, 0, kStartZ});
  _moveTween.Kill();
  // `speed` is passed as the tween's duration in seconds, so a larger value sweeps more slowly.
  _moveTween = engine::DoMove(object, {0, 0, kEndZ}, speed).OnComplete([this] {
    GetObject().SetActive(false);
  });
}

}  // namespace game
