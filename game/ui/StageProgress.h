// The stage-progress bar: the current and the next stage number, and one fill segment per
// sub-stage whose width shows its cleared fraction. The next stage's marker fills with the stage
// colour once the stage is cleared.
#pragma once

#include <glm/glm.hpp>
#include <string_view>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "game/core/ColorPair.h"

namespace engine {
class Image;
class RectTransform;
class Text;
}  // namespace engine

namespace game {

class StageProgress : public engine::Component {
 public:
  static constexpr float kFillSeconds = 0.5f;

  // Both segments empty, numbers `startStage` and `startStage + 1`, in the pair's main colour.
  void InitalizeProgress(int startStage, const ColorPair& colorPair);
  // Tweens one segment's width to `percent` of the full width (index 0: the first segment,
  // anything else: the second).
  void IncressProgress(int idx, float percent);
  // The next stage is reached: its marker fills with the stage colour, its number turns white.
  void OnCompleteProgress();

  const glm::vec2& OriginSize() const { return _originSize; }

  // Designer-set.
  engine::Ref<engine::Text> _fromStage;
  engine::Ref<engine::Text> _toStage;
  engine::Ref<engine::Image> _fromImage;
  engine::Ref<engine::Image> _toImage;
  engine::Ref<engine::RectTransform> _progress_1;
  engine::Ref<engine::Image> _progress_image_1;
  engine::Ref<engine::RectTransform> _progress_2;
  engine::Ref<engine::Image> _progress_image_2;

 private:
  const glm::vec2 _originSize{242, 31};
  ColorPair _mainColor;
};

}  // namespace game
