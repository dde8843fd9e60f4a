#include "game/darts/LineThrowGauge.h"

#include "engine/core/Object.h"
#include "engine/render/TrailRenderer.h"

namespace game {

void LineThrowGauge::SetPosition(const glm::vec3& pos) {
  GetObject().SetWorldPosition(pos);
}

void LineThrowGauge::OnStartDrag(const glm::vec3& pos) {
  GetObject().SetWorldPosition(pos);
  if (engine::TrailRenderer* trail = _trailRenderer.Get()) trail->Clear();
}

glm::vec3 LineThrowGauge::GetLineDistance() const {
  glm::vec3 oldest{0};
  if (const engine::TrailRenderer* trail = _trailRenderer.Get(); trail && !trail->Points().empty())
    oldest = trail->Points().front().position;
  glm::vec3 stroke = GetObject().GetWorldPosition() - oldest;
  stroke.y = 0;
  return stroke;
}

}  // namespace game
