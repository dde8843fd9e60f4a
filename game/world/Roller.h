// The roller that sweeps the playfield between sub-stages: activated for one pass along world z
// from -10 to 11, its head wiping splashes, leftover balloons and obstacles, then put away.
#pragma once

#include <memory>
#include <string_view>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/render/Material.h"
#include "engine/tween/Tween.h"

namespace game {

class RollerHead;

class Roller : public engine::Component {
 public:
  static constexpr float kStartZ = -10.0f;
  static constexpr float kEndZ = 11.0f;

  // One sweep of `speed` seconds (the sweep's duration), the head painted with `mat`.
  void StartRemove(std::shared_ptr<const engine::Material> mat, float speed);

  // Designer-set.
  engine::Ref<RollerHead> _head;

 private:
  engine::Tween _moveTween;
};

}  // namespace game
