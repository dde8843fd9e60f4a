/*
 * Turns a finger's pixel position and hold time into a world point on y = 0, then shifts it by the
 * scaled stroke. AimPoint chains the steps: AboveFinger gives the lift, AimedScreenPoint applies
 * it in pixels, ReleasePoint projects the result and Swiped adds the stroke. CastAimRay stands
 * apart and takes a finished aim point. Nothing is kept between calls.
 */
#include "game/darts/AimRule.h"

#include <algorithm>

#include "engine/physics/PhysicsWorld.h"
#include "engine/render/Camera.h"
#include "game/core/GameSettings.h"
#include "game/world/Layers.h"

namespace game {

glm::vec3 AimRule::HeldPoint(const engine::Camera& camera, glm::vec2 screen) {
  return camera.ScreenToWorldPoint(screen, kHeldDepth);
}

glm::vec3 AimRule::HeldDartPoint(const engine::Camera& camera, glm::vec2 screen) {
  // Scaled by the width though the shift is vertical: on a 1000-pixel-wide viewport it is 210
  // pixels, subtracted because screen y grows downwards.
  const float above = kHeldAboveFinger * static_cast<float>(camera.ViewportSize().x);
  return camera.ScreenToWorldPoint(screen - glm::vec2(0, above), kHeldDepth);
}

glm::vec3 AimRule::Stroke(const glm::vec3& oldest, const glm::vec3& latest) {
  glm::vec3 stroke = latest - oldest;
  stroke.y = 0;
  return stroke;
}

float AimRule::AboveFinger(const GameSettings& settings, double heldSeconds) {
  const double risen = heldSeconds - settings.AimRiseDelay();
  if (risen <= 0) return 0;
  const double rise = settings.AimRiseSeconds();
  // The cap holds the curve at its top, since past f = 1 it would bend down again; a rise time of
  // zero skips the division and gives the full lift at once.
  const float f = rise > 0 ? static_cast<float>(std::min(risen / rise, 1.0)) : 1.0f;
  // Smoothstep, level at both ends: f = 0.25 gives about 0.16 of the full lift, f = 0.5 gives
  // half.
  return settings.AimAboveFinger() * f * f * (3 - 2 * f);
}

glm::vec2 AimRule::AimedScreenPoint(const engine::Camera& camera, glm::vec2 screen,
                                    const GameSettings& settings, double heldSeconds) {
  const float above =
      AboveFinger(settings, heldSeconds) * static_cast<float>(camera.ViewportSize().x);
  return screen - glm::vec2(0, above);
}

glm::vec3 AimRule::ReleasePoint(const engine::Camera& camera, glm::vec2 screen,
                                const GameSettings& settings, double heldSeconds) {
  const glm::vec3 v = camera.ScreenToWorldPoint(
      AimedScreenPoint(camera, screen, settings, heldSeconds), settings.ScreenDelta());
  return glm::vec3(v.x, 0, v.z);
}

glm::vec3 AimRule::Swiped(const glm::vec3& from, const glm::vec3& stroke,
                          const GameSettings& settings) {
  return from + stroke * settings.SwipeDelta();
}

glm::vec3 AimRule::AimPoint(const engine::Camera& camera, glm::vec2 screen, const glm::vec3& stroke,
                            const GameSettings& settings, double heldSeconds) {
  return Swiped(ReleasePoint(camera, screen, settings, heldSeconds), stroke, settings);
}

std::optional<engine::RaycastHit> AimRule::CastAimRay(engine::PhysicsWorld& physics,
                                                      const glm::vec3& eye, const glm::vec3& aim) {
  const glm::vec3 direction = aim - eye;
  // With eye and aim at the same point there is no direction, and normalising would divide by
  // zero.
  if (glm::dot(direction, direction) <= 0) return std::nullopt;
  return physics.Raycast(eye, glm::normalize(direction), kRayLength, Layers::kAimMask);
}

}  // namespace game
