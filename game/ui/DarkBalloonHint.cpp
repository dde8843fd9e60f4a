/*
 * Marks dark balloons with rings and a label for a few seconds when play begins. The sub-state
 * subject drives it: InGame_Play runs OnPlay, which picks the balloons, shows the elements and
 * starts a sequence that waits, fades and calls Hide; any other sub-state hides at once. While
 * balloons are marked, each late update places the rings again, whereas the label is placed only
 * once. _marked, _ringAlpha and Rings() are matched by index, so the order of the ring children
 * must not change while the hint shows.
 */
#include "game/ui/DarkBalloonHint.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Object.h"
#include "engine/di/Container.h"
#include "engine/render/Camera.h"
#include "engine/tween/ObjectTweens.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/feedback/MainCam.h"
#include "game/hub/DataManager.h"
#include "game/hub/GameManager.h"
#include "game/stages/Stage.h"
#include "game/world/Hierarchy.h"
#include "game/world/Target.h"

namespace game {

void DarkBalloonHint::Inject(engine::Container& container) {
  _gameManager.Resolve(container);
  _dataManager.Resolve(container);
  _mainCam.Resolve(container);
}

void DarkBalloonHint::OnCreate() {
  Hide();
  _subscription = _gameManager->subGameStateSubject.Subscribe([this](SubGameStates state) {
    if (state == SubGameStates::InGame_Play)
      OnPlay();
    else
      Hide();
  });
  _gameSubscription = _gameManager->gameStateSubject.Subscribe([this](GameStates state) {
    // Covers a game state change that comes without a sub-state change.
    if (state != GameStates::InGame) Hide();
  });
}

bool DarkBalloonHint::IsShowing() const {
  const engine::RectTransform* label = _label.Get();
  return label && label->GetObject().IsActiveInHierarchy();
}

std::vector<const Target*> DarkBalloonHint::MarkedBalloons() const {
  std::vector<const Target*> out;
  const std::vector<engine::RectTransform*> rings = Rings();
  // A balloon that no longer exists or whose ring is hidden is skipped, so the result can be
  // shorter than _marked.
  for (size_t i = 0; i < _marked.size() && i < rings.size(); ++i)
    if (const Target* balloon = _marked[i].Get();
        balloon && rings[i]->GetObject().IsActiveInHierarchy())
      out.push_back(balloon);
  return out;
}

std::vector<engine::RectTransform*> DarkBalloonHint::Rings() const {
  std::vector<engine::RectTransform*> out;
  if (const engine::RectTransform* rings = _rings.Get())
    for (engine::Object* child : rings->GetObject().GetChildren())
      if (auto* ring = child->GetComponent<engine::RectTransform>()) out.push_back(ring);
  return out;
}

void DarkBalloonHint::OnPlay() {
  if (_dataManager->DarkHintShown()) return;
  const Stage* stage = _gameManager->ActiveStage();
  if (!stage) return;
  std::vector<Target*> darks;
  for (Target* target : stage->Targets())
    if (target->Type() == BalloonTypes::Dark && !target->IsInactived()) darks.push_back(target);
  engine::RectTransform* label = _label.Get();
  // Returns before the save is touched, so a stage without dark balloons does not use up the one
  // showing.
  if (darks.empty() || !label) return;
  // Stored before it shows: a game closed during the hint has shown it.
  _dataManager->DarkHintShown(true);
  PlaceOver(*darks.front());
  label->GetObject().SetActive(true);
  const std::vector<engine::RectTransform*> rings = Rings();
  // Read before SetAlpha first writes these colours; reading them after a fade would take the
  // faded value for the designer's. A changed number of rings forces a new reading.
  if (_ringAlpha.size() != rings.size()) {
    _ringAlpha.clear();
    for (const engine::RectTransform* ring : rings) {
      const auto* image = ring->GetObject().GetComponent<engine::Image>();
      _ringAlpha.push_back(image ? image->color.a : 1.0f);
    }
  }
  _marked.clear();
  // The shorter list sets the limit: five dark balloons and three rings mark the first three
  // balloons.
  for (size_t i = 0; i < darks.size() && i < rings.size(); ++i) {
    _marked.emplace_back(darks[i]);
    rings[i]->GetObject().SetActive(true);
  }
  // Set before PlaceRings, which measures the pulse from it, so the rings start at their plain
  // width.
  _shownAt = GetScene().Time().time;
  PlaceRings();
  if (const engine::Image* backdrop = _backdrop.Get(); backdrop && _backdropAlpha < 0)
    _backdropAlpha = backdrop->color.a;
  SetAlpha(1);
  if (_sequence.IsActive()) _sequence.Kill();
  _sequence = engine::Tweens(GetScene()).NewSequence(this);
  // Waits 3.0 - 0.4 = 2.6 s, then fades for 0.4 s, so the hint is gone 3 s after it appeared.
  _sequence.AppendInterval(kShowSeconds - kFadeSeconds)
      .Append(engine::Tweens(GetScene())
                  .DoFloat([this] { return _alpha; }, [this](float a) { SetAlpha(a); }, 0,
                           kFadeSeconds, this))
      .AppendCallback([this] { Hide(); });
}

void DarkBalloonHint::SetAlpha(float alpha) {
  _alpha = alpha;
  if (engine::Text* text = _text.Get()) text->color.a = alpha;
  // A designer alpha of 0.5 gives 0.25 halfway through the fade. The max turns the "not yet read"
  // value of -1 into 0.
  if (engine::Image* backdrop = _backdrop.Get())
    backdrop->color.a = alpha * std::max(_backdropAlpha, 0.0f);
  const std::vector<engine::RectTransform*> rings = Rings();
  for (size_t i = 0; i < rings.size() && i < _ringAlpha.size(); ++i)
    if (auto* image = rings[i]->GetObject().GetComponent<engine::Image>())
      image->color.a = alpha * _ringAlpha[i];
}

void DarkBalloonHint::Hide() {
  // Killed first, so that a fade left over from this showing cannot dim or hide a later one.
  if (_sequence.IsActive()) _sequence.Kill();
  if (engine::RectTransform* label = _label.Get()) label->GetObject().SetActive(false);
  for (engine::RectTransform* ring : Rings()) ring->GetObject().SetActive(false);
  // An empty list also stops OnLateUpdate from placing rings.
  _marked.clear();
}

void DarkBalloonHint::OnLateUpdate() {
  if (!_marked.empty()) PlaceRings();
}

void DarkBalloonHint::PlaceRings() {
  const std::vector<engine::RectTransform*> rings = Rings();
  const engine::Camera* camera = _mainCam->Camera();
  if (!camera || rings.empty()) return;
  const glm::vec2 viewport(camera->ViewportSize());
  const engine::Canvas* canvas = FindInAncestors<engine::Canvas>(rings.front()->GetObject(), true);
  // Screen pixels divided by this give canvas units: at scale 2, pixel 600 is unit 300. Without a
  // canvas the two are the same.
  const float scale = canvas ? canvas->settings.ScaleFor(viewport) : 1.0f;
  if (scale <= 0) return;
  const float shown = static_cast<float>(GetScene().Time().time - _shownAt);
  // Swings between 0.92 and 1.08, one full swing every two thirds of a second.
  const float pulse = 1 + kRingPulse * std::sin(6.2831853f * kRingPulsePerSecond * shown);
  for (size_t i = 0; i < _marked.size() && i < rings.size(); ++i) {
    engine::RectTransform& ring = *rings[i];
    const Target* balloon = _marked[i].Get();
    // Only the ring is hidden; the entry stays in _marked, since removing it would shift the later
    // balloons onto other rings.
    if (!balloon || balloon->IsInactived() || !balloon->GetObject().IsActiveInHierarchy()) {
      ring.GetObject().SetActive(false);
      continue;
    }
    const engine::Object& object = balloon->GetObject();
    const glm::vec3 centre = object.GetWorldPosition();
    // The rim is taken along the camera's up direction, so that it lies straight above the centre
    // on screen however the camera is tilted. Half the world y scale serves as the radius.
    const glm::vec3 rim = centre + camera->GetObject().Up() * (object.GetWorldScale().y * 0.5f);
    const glm::vec2 middle = glm::vec2(camera->WorldToScreenPoint(centre)) / scale;
    const float reach = middle.y - camera->WorldToScreenPoint(rim).y / scale;
    // A reach of 50 units gives 2 * 50 * 1.6 = 160 before the pulse.
    const float width = 2 * std::abs(reach) * kRingOverBalloon * pulse;
    ring.anchor = {0, 0};
    ring.pivot = {0.5f, 0.5f};
    ring.offset = middle;
    ring.size = {width, width};
  }
}

void DarkBalloonHint::PlaceOver(const Target& balloon) {
  engine::RectTransform* label = _label.Get();
  const engine::Camera* camera = _mainCam->Camera();
  if (!label || !camera) return;
  const glm::vec2 viewport(camera->ViewportSize());
  const engine::Canvas* canvas = FindInAncestors<engine::Canvas>(label->GetObject(), true);
  const float scale = canvas ? canvas->settings.ScaleFor(viewport) : 1.0f;
  if (scale <= 0) return;
  const engine::Object& object = balloon.GetObject();
  const glm::vec3 centre = object.GetWorldPosition();
  const glm::vec3 rim = centre + camera->GetObject().Up() * (object.GetWorldScale().y * 0.5f);
  const glm::vec2 middle = glm::vec2(camera->WorldToScreenPoint(centre)) / scale;
  // Clear of the ring on the balloon, not only of the balloon.
  const float reach =
      (middle.y - camera->WorldToScreenPoint(rim).y / scale) * (_rings ? kRingOverBalloon : 1.0f);
  // Above the balloon where the top band leaves room, below it otherwise.
  const bool above = middle.y - reach - kGap - label->size.y >= kTopBand;
  // With the middle at y 500, a reach of 80 and a label 100 high, the top would be at 500 - 80 -
  // 16 - 100 = 304, inside the 340 band, so the label goes below, at 596.
  glm::vec2 at(middle.x, above ? middle.y - reach - kGap : middle.y + reach + kGap);
  // Kept whole on the screen, whatever the balloon's place.
  const float half = label->size.x * 0.5f;
  // The max keeps the upper bound from dropping under the lower one, which std::clamp requires. A
  // label 1200 wide on a 1080 screen gets x = 600, its left edge at 0.
  at.x = std::clamp(at.x, half, std::max(half, viewport.x / scale - half));
  label->anchor = {0, 0};
  // With y running downwards, pivot 1 puts the label's bottom edge at the point and pivot 0 its
  // top edge, so it grows away from the balloon.
  label->pivot = {0.5f, above ? 1.0f : 0.0f};
  label->offset = at;
}

}  // namespace game
