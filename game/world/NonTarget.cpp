/*
 * Pushes an obstacle away from a blast, or removes it, leaving the removal to Trolly when the
 * object has one.
 */
#include "game/world/NonTarget.h"

#include "engine/core/Object.h"
#include "engine/core/Scene.h"
#include "engine/physics/RigidBody.h"
#include "game/world/Trolly.h"

namespace game {

void NonTarget::OnExplosion(const glm::vec3& from) {
  engine::RigidBody* body = _rigidbody.Get();
  if (!body) return;
  const glm::vec3 away = GetObject().GetWorldPosition() - from;
  const float length = glm::length(away);
  // A blast at the obstacle's own centre has no direction: it only lifts.
  const glm::vec3 n = length > 1e-6f ? away / length : glm::vec3(0);
  // The lift is always 1, whatever the height difference: an offset of (3, 4, 0) gives n = (0.6,
  // 0.8, 0) and a push of (18, 30, 0).
  body->AddForce(glm::vec3(n.x, 1.0f, n.z) * kBlastPush, engine::ForceMode::kVelocityChange);
}

void NonTarget::DestroyNonTarget() {
  if (Trolly* carrier = GetObject().GetComponent<Trolly>()) {
    carrier->DestroyTrolly();
    return;
  }
  GetScene().Destroy(GetObject());
}

}  // namespace game
