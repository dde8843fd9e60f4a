// A ribbon behind a moving object: the positions it passed through, each kept for `time`
// seconds of scaled time, drawn from the newest (start width and colour) to the oldest (end width
// and colour). The points are kept headless; the renderer only reads them.
#pragma once

#include <deque>
#include <glm/glm.hpp>
#include <memory>

#include "engine/core/Component.h"
#include "engine/render/Material.h"

namespace engine {

struct TrailPoint {
  glm::vec3 position{0};
  double birth = 0;  // scaled scene time when it was laid
};

class TrailRenderer : public Component {
 public:
  // Oldest first. A point leaves once it is `time` seconds old.
  const std::deque<TrailPoint>& Points() const { return points_; }
  void Clear() { points_.clear(); }
  // Width and colour at a point of the given age: start values at age 0, end values at `time`.
  float WidthAt(float age) const;
  glm::vec4 ColorAt(float age) const;

  float time = 0.5f;
  // A new point is laid once the object is this far from the newest point.
  float minVertexDistance = 0.1f;
  float startWidth = 0.1f;
  float endWidth = 0.0f;
  glm::vec4 startColor{1, 1, 1, 1};
  glm::vec4 endColor{1, 1, 1, 0};
  std::shared_ptr<const Material> material;
  // While false no point is laid; the existing ones still age out.
  bool emitting = true;

 protected:
  void OnEnable() override;
  // After tweens and animation, so that the point is where the object is drawn this frame.
  void OnLateUpdate() override;

 private:
  void Age(double now);
  std::deque<TrailPoint> points_;
};

}  // namespace engine
