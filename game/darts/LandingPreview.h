// Shows, while a dart is held, where it would come down if the finger were lifted now: a mark on
// what it lands on and a row of dots along the arc, both from the throw model the dart flies by
// (ThrowModel.h). The input handler shows it every frame a dart is held and hides it at the
// release and whenever play stops.
#pragma once

#include <glm/glm.hpp>
#include <memory>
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
  std::string_view TypeName() const override { return "LandingPreview"; }

  // Shows `flight` up to `landing`.
  void Show(const ThrowModel::Flight& flight, const ThrowModel::Landing& landing);
  void Hide();
  bool IsShown() const { return shown_; }
  // Where the mark lies (while shown).
  const glm::vec3& LandingPoint() const { return landingPoint_; }
  // The world places of the arc's dots that are shown now, from the release on.
  std::vector<glm::vec3> DotPositions() const;

  // Designer-set (the scene): the mark laid flat on the landing point, and the arc's dots.
  engine::Ref<engine::Object> _marker;
  int _dotCount = 8;
  float _dotSize = 0.08f;
  std::shared_ptr<const engine::Material> _dotMaterial;

 protected:
  // Makes the dots (hidden) and hides the mark.
  void OnCreate() override;

 private:
  std::vector<engine::Ref<engine::Object>> dots_;
  glm::vec3 landingPoint_{0};
  bool shown_ = false;
};

}  // namespace game
