#include "game/darts/AimRule.h"

#include "engine/physics/PhysicsWorld.h"
#include "engine/render/Camera.h"
#include "game/core/GameSettings.h"
#include "game/world/Layers.h"

namespace game {

glm::vec3 AimRule::HeldPoint(const engine::Camera& camera, glm::vec2 screen) {
  return camera.ScreenToWorldPoint(screen, kHeldDepth);
}

glm::vec3 AimRule::HeldDartPoint(const engine::Camera& camera, glm::vec2 screen) {
  const float above = kHeldAboveFinger * static_cast<float>(camera.ViewportSize().x);
  return camera.ScreenToWorldPoint(screen - glm::vec2(0, above), kHeldDepth);
}

glm::vec3 AimRule::Stroke(const glm::vec3& oldest, const glm::vec3& latest) {
  glm::vec3 stroke = latest - oldest;
  stroke.y = 0;
  return stroke;
}

glm::vec2 AimRule::AimedScreenPoint(const engine::Camera& camera, glm::vec2 screen,
                                    const GameSettings& settings) {
  const float above = settings.AimAboveFinger() * static_cast<float>(camera.ViewportSize().x);
  return screen - glm::vec2(0, above);
}

glm::vec3 AimRule::ReleasePoint(const engine::Camera& camera, glm::vec2 screen,
                                const GameSettings& settings) {
  const glm::vec3 v =
      camera.ScreenToWorldPoint(AimedScreenPoint(camera, screen, settings), settings.ScreenDelta());
  return glm::vec3(v.x, 0, v.z);
}

glm::vec3 AimRule::Swiped(const glm::vec3& from, const glm::vec3& stroke,
                          const GameSettings& settings) {
  return from + stroke * settings.SwipeDelta();
}

glm::vec3 AimRule::AimPoint(const engine::Camera& camera, glm::vec2 screen, const glm::vec3& stroke,
                            const GameSettings& settings) {
  return Swiped(ReleasePoint(camera, screen, settings), stroke, settings);
}

std::optional<engine::RaycastHit> AimRule::CastAimRay(engine::PhysicsWorld& physics,
                                                      const glm::vec3& eye, const glm::vec3& aim) {
  const glm::vec3 direction = aim - eye;
  if (glm::dot(direction, direction) <= 0) return std::nullopt;
  return physics.Raycast(eye, glm::normalize(direction), kRayLength, Layers::kAimMask);
}

}  // namespace game
