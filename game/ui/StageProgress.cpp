/*
 * Resets, fills and completes the bar, writing to its UI pieces directly or through tweens.
 * InitalizeProgress has to run first, since it stores the colour pair from which
 * OnCompleteProgress later takes the marker's colour. Each designer reference is tested before
 * use, so a missing piece is skipped while the others are still drawn.
 */
#include "game/ui/StageProgress.h"

#include <string>

#include "engine/tween/TweenSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

namespace game {

namespace {

const glm::vec4 kWhite{1, 1, 1, 1};

// The tween's getter and setter keep a raw pointer to `color`, so the colour must outlive the
// tween; both callers pass the component that holds it as `owner`.
engine::Tween TweenColor(engine::Scene& scene, glm::vec4& color, const engine::Component& owner,
                         const glm::vec4& end, float seconds) {
  glm::vec4* value = &color;
  return engine::Tweens(scene).DoVec4([value] { return *value; },
                                      [value](glm::vec4 c) { *value = c; }, end, seconds, owner);
}

}  // namespace

void StageProgress::InitalizeProgress(int startStage, const ColorPair& colorPair) {
  _mainColor = colorPair;
  if (engine::Text* from = _fromStage.Get()) from->text = std::to_string(startStage);
  if (engine::Text* to = _toStage.Get()) {
    to->text = std::to_string(startStage + 1);
    to->color = colorPair.mainColor;
  }
  if (engine::Image* image = _fromImage.Get()) image->color = colorPair.mainColor;
  if (engine::Image* image = _toImage.Get()) image->color = kWhite;
  for (engine::RectTransform* fill : {_progress_1.Get(), _progress_2.Get()})
    if (fill) fill->size = {0, _originSize.y};
  for (engine::Image* image : {_progress_image_1.Get(), _progress_image_2.Get()})
    if (image) image->color = colorPair.mainColor;
}

// `percent` is a fraction and is not clamped: 0.5 takes the width to 121 of 242, while the height
// stays 31.
void StageProgress::IncressProgress(int idx, float percent) {
  engine::RectTransform* fill = idx == 0 ? _progress_1.Get() : _progress_2.Get();
  if (!fill) return;
  engine::Tweens(*this).DoVec2([fill] { return fill->size; },
                               [fill](glm::vec2 size) { fill->size = size; },
                               {_originSize.x * percent, _originSize.y}, kFillSeconds, fill);
}

void StageProgress::OnCompleteProgress() {
  if (engine::Text* to = _toStage.Get())
    TweenColor(GetScene(), to->color, *to, kWhite, kFillSeconds);
  if (engine::Image* image = _toImage.Get())
    TweenColor(GetScene(), image->color, *image, _mainColor.mainColor, kFillSeconds);
}

}  // namespace game
