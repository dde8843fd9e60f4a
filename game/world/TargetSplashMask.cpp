/*
 * Keeps growth and fade in separate tweens, so restarting one leaves the other alone.
 */
#include "game/world/TargetSplashMask.h"

#include "engine/core/Object.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/tween/ObjectTweens.h"

namespace game {

void TargetSplashMask::Draw(const glm::vec3& scale, const glm::vec3& position,
                            std::shared_ptr<const engine::Sprite> sprite, const glm::vec4& color) {
  engine::Object& object = GetObject();
  object.SetWorldPosition(position);
  if (engine::SpriteRenderer* renderer = _spriteRenderer.Get()) {
    renderer->sprite = std::move(sprite);
    renderer->color = color;
  }
  // Growth has to begin from nothing, and an earlier growth is killed so that two tweens never
  // drive the scale together. A balloon scale of 2 ends at 0.5.
  object.SetLocalScale(glm::vec3(0));
  _scaleTween.Kill();
  _scaleTween = engine::DoScale(object, scale * 0.25f, 0.15f).SetEase(engine::Ease::OutQuart);
}

void TargetSplashMask::Disappear() {
  engine::SpriteRenderer* renderer = _spriteRenderer.Get();
  if (!renderer) return;
  _fadeTween.Kill();
  // Starts from the current alpha and writes alpha alone, leaving the tint as drawn.
  _fadeTween = engine::Tweens(*this)
                   .DoFloat([renderer] { return renderer->color.a; },
                            [renderer](float a) { renderer->color.a = a; }, 0.0f, 0.8f, renderer)
                   .SetEase(engine::Ease::InQuart);
}

}  // namespace game
