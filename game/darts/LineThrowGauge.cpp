#include "game/darts/LineThrowGauge.h"

#include "engine/core/Object.h"
#include "engine/render/TrailRenderer.h"
#include "game/darts/AimRule.h"

namespace game {

void LineThrowGauge::SetPosition(const glm::vec3& pos) {
  GetObject().SetWorldPosition(pos);
}

void LineThrowGauge::OnStartDrag(const glm::vec3& pos) {
  GetObject().SetWorldPosition(pos);
  if (engine::TrailRenderer* trail = _trailRenderer.Get()) trail->Clear();
}

// A finger that goes down and up between two frames is released before the trail has laid its
// first point: that tap has no stroke, so it throws straight at the release point.
glm::vec3 LineThrowGauge::GetLineDistance() const {
  const engine::TrailRenderer* trail = _trailRenderer.Get();
  if (!trail || trail->Points().empty()) return glm::vec3(0);
  return AimRule::Stroke(trail->Points().front().position, GetObject().GetWorldPosition());
}

}  // namespace game
