// The paint splash a burst balloon leaves on the playfield: a flat sprite that grows in when drawn
// and fades out at a stage clear. Its collider (layer 4) lets the roller wipe it.
#pragma once

#include <glm/glm.hpp>
#include <memory>
#include <string_view>

#include "engine/assets/Sprite.h"
#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/tween/Tween.h"

namespace engine {
class SpriteRenderer;
}

namespace game {

class TargetSplashMask : public engine::Component {
 public:
  // Places the splash at `position` with the sprite and colour, and grows it from nothing to a
  // quarter of `scale` over 0.15 s.
  void Draw(const glm::vec3& scale, const glm::vec3& position,
            std::shared_ptr<const engine::Sprite> sprite, const glm::vec4& color);
  // Fades the sprite out over 0.8 s; the object stays.
  void Disappear();

  // Designer-set.
  engine::Ref<engine::SpriteRenderer> _spriteRenderer;

 private:
  engine::Tween _scaleTween;
  engine::Tween _fadeTween;
};

}  // namespace game
