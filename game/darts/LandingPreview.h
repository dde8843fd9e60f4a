// Shows, while a dart is held, what it would hit if the finger were lifted now, from the throw
// model the dart flies by (ThrowModel.h): a ring round the first balloon its arc meets, the mark
// laid on the obstacle it meets first, or, when it meets neither, the mark on the playfield where
// it comes down; and a row of dots along the arc up to there. The input handler shows it every
// frame a dart is held and hides it at every release and whenever play stops.
#pragma once

#include <glm/glm.hpp>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "game/darts/ThrowModel.h"

namespace engine {
struct Material;
class Object;
}  // namespace engine

namespace game {

class LandingPreview : public engine::Component {
 public:
  // Shows `flight` (whose first meeting FindLanding filled in) up to what it meets first, or up
  // to `landing`; `eye` is where the camera is, for the ring to face it. With neither a meeting
  // nor a landing there is nothing to show: it hides.
  void Show(const ThrowModel::Flight& flight, const std::optional<ThrowModel::Landing>& landing,
            const glm::vec3& eye);
  void Hide();
  bool IsShown() const { return shown_; }
  // Where the dart comes down (while shown, when it comes down on something): where the ground
  // mark lies for a throw that meets no balloon or obstacle first.
  const glm::vec3& LandingPoint() const { return landingPoint_; }
  // The balloon or obstacle marked now; empty when the ground mark shows instead, or nothing.
  engine::Object* MarkedObject() const { return marked_.Get(); }
  // The middle of the mark shown now: the ring's centre, or the point the mark lies on.
  const glm::vec3& MarkPoint() const { return markPoint_; }
  // The world places of the arc's dots that are shown now, from the release on.
  std::vector<glm::vec3> DotPositions() const;

  // Designer-set (the scene): the mark laid flat on the landing point (or on the obstacle met),
  // the ring put round a balloon (its local y is turned to the camera, its scale set to
  // _ringSize times the balloon's width), and the arc's dots.
  engine::Ref<engine::Object> _marker;
  engine::Ref<engine::Object> _ring;
  float _ringSize = 1.3f;
  int _dotCount = 8;
  float _dotSize = 0.08f;
  std::shared_ptr<const engine::Material> _dotMaterial;

 protected:
  // Makes the dots (hidden) and hides the marks.
  void OnCreate() override;

 private:
  void ShowDots(const ThrowModel::Flight& flight, float seconds);
  void ShowRing(engine::Object& balloon, const glm::vec3& eye);
  void ShowMarker(const glm::vec3& point, const glm::vec3& normal);

  std::vector<engine::Ref<engine::Object>> dots_;
  engine::Ref<engine::Object> marked_;
  glm::vec3 landingPoint_{0};
  glm::vec3 markPoint_{0};
  bool shown_ = false;
};

}  // namespace game
