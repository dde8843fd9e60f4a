/*
 * Fills a score box and switches it between its normal, success and failure looks. Initialize
 * stores the target before writing the text, because each score text includes it; later draws
 * change just the number or the look. Unset texts and images are skipped.
 */
#include "game/ui/MissionBoxUI.h"

#include "engine/core/Object.h"
#include "engine/tween/ObjectTweens.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"

namespace game {

namespace {
void SetShown(engine::Image* image, bool shown) {
  if (image) image->GetObject().SetActive(shown);
}
}  // namespace

void MissionBoxUI::Initialize(const std::string& title, int score) {
  _targetScore = score;
  if (engine::Text* t = _title.Get()) t->text = title;
  SetScoreText(0);
  SetScoreColor(_defaultColor);
  SetShown(_succesImage.Get(), false);
  SetShown(_failImage.Get(), false);
  GetObject().SetActive(true);
}

void MissionBoxUI::DrawScore(int score) {
  SetScoreText(score);
}

void MissionBoxUI::DrawDefault() {
  SetScoreColor(_defaultColor);
  SetShown(_succesImage.Get(), false);
  SetShown(_failImage.Get(), false);
}

void MissionBoxUI::DrawSucces() {
  SetScoreColor(_successColor);
  Pop(_succesImage.Get());
}

void MissionBoxUI::DrawFail() {
  SetScoreColor(_failColor);
  Pop(_failImage.Get());
}

// A score of 3 against a target of 10 reads "3 / 10"; nothing is clamped, so 12 reads "12 / 10".
void MissionBoxUI::SetScoreText(int score) {
  if (engine::Text* s = _score.Get())
    s->text = std::to_string(score) + " / " + std::to_string(_targetScore);
}

void MissionBoxUI::SetScoreColor(const glm::vec4& color) {
  if (engine::Text* s = _score.Get()) s->color = color;
}

void MissionBoxUI::Pop(engine::Image* image) {
  if (!image) return;
  engine::Object& object = image->GetObject();
  object.SetActive(true);
  // The zero-length first step starts the image from nothing; it then overshoots to 1.5 and
  // settles at 1, 0.4 seconds in all.
  engine::Tweens(*this)
      .NewSequence(&object)
      .Append(engine::DoScale(object, 0.0f, 0.0f))
      .Append(engine::DoScale(object, 1.5f, 0.2f))
      .Append(engine::DoScale(object, 1.0f, 0.2f));
}

}  // namespace game
