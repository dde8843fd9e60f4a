/*
 * Each late update drops expired points from the front of the deque, then may lay one at the back,
 * so the oldest stay in front. Width and colour blend linearly with age.
 */
#include "engine/render/TrailRenderer.h"

#include <algorithm>

#include "engine/core/Object.h"
#include "engine/core/Scene.h"

namespace engine {

namespace {
float Fraction(float age, float time) {
  // A lifetime of zero counts as fully aged, avoiding a division by zero; age 0.1 of 0.5 gives
  // 0.2.
  return time > 0 ? std::clamp(age / time, 0.0f, 1.0f) : 1.0f;
}
}  // namespace

float TrailRenderer::WidthAt(float age) const {
  return glm::mix(startWidth, endWidth, Fraction(age, time));
}

glm::vec4 TrailRenderer::ColorAt(float age) const {
  return glm::mix(startColor, endColor, Fraction(age, time));
}

void TrailRenderer::OnEnable() {
  // A trail that comes back after a pause starts afresh instead of bridging the gap.
  points_.clear();
}

void TrailRenderer::Age(double now) {
  while (!points_.empty() && now - points_.front().birth >= time) points_.pop_front();
}

void TrailRenderer::OnLateUpdate() {
  const double now = GetScene().Time().time;
  Age(now);
  if (!emitting) return;
  const glm::vec3 position = GetObject().GetWorldPosition();
  if (points_.empty() || glm::distance(points_.back().position, position) >= minVertexDistance)
    points_.push_back({position, now});
}

}  // namespace engine
