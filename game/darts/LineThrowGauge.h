// The throw gauge: follows the held dart and leaves a trail of its recent world positions; the
// stroke a release throws along runs from the oldest point the trail still holds to the gauge,
// so the trail's lifetime decides how much of a drag counts.
#pragma once

#include <glm/glm.hpp>
#include <string_view>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"

namespace engine {
class TrailRenderer;
}

namespace game {

class LineThrowGauge : public engine::Component {
 public:
  // Moves the gauge; the trail records the movement.
  void SetPosition(const glm::vec3& pos);
  // Moves the gauge and forgets the trail: a new stroke begins.
  void OnStartDrag(const glm::vec3& pos);
  // The gauge's position less the trail's oldest point, flattened onto the horizontal plane;
  // zero while the trail holds no point (no trail at all counts the same).
  glm::vec3 GetLineDistance() const;

  // Designer-set (the scene).
  engine::Ref<engine::TrailRenderer> _trailRenderer;
};

}  // namespace game
