#include "game/ui/DarkBalloonHint.h"

#include <algorithm>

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
    if (state != GameStates::InGame) Hide();
  });
}

bool DarkBalloonHint::IsShowing() const {
  const engine::RectTransform* label = _label.Get();
  return label && label->GetObject().IsActiveInHierarchy();
}

void DarkBalloonHint::OnPlay() {
  if (_dataManager->DarkHintShown()) return;
  const Stage* stage = _gameManager->ActiveStage();
  if (!stage) return;
  const Target* dark = nullptr;
  for (const Target* target : stage->Targets())
    if (target->Type() == BalloonTypes::Dark && !target->IsInactived()) {
      dark = target;
      break;
    }
  engine::RectTransform* label = _label.Get();
  if (!dark || !label) return;
  // Stored before it shows: a game closed during the hint has shown it.
  _dataManager->DarkHintShown(true);
  PlaceOver(*dark);
  label->GetObject().SetActive(true);
  if (const engine::Image* backdrop = _backdrop.Get(); backdrop && _backdropAlpha < 0)
    _backdropAlpha = backdrop->color.a;
  SetAlpha(1);
  if (_sequence.IsActive()) _sequence.Kill();
  _sequence = engine::Tweens(GetScene()).NewSequence(this);
  _sequence.AppendInterval(kShowSeconds - kFadeSeconds)
      .Append(engine::Tweens(GetScene())
                  .DoFloat([this] { return _alpha; }, [this](float a) { SetAlpha(a); }, 0,
                           kFadeSeconds, this))
      .AppendCallback([this] { Hide(); });
}

void DarkBalloonHint::SetAlpha(float alpha) {
  _alpha = alpha;
  if (engine::Text* text = _text.Get()) text->color.a = alpha;
  if (engine::Image* backdrop = _backdrop.Get())
    backdrop->color.a = alpha * std::max(_backdropAlpha, 0.0f);
}

void DarkBalloonHint::Hide() {
  if (_sequence.IsActive()) _sequence.Kill();
  if (engine::RectTransform* label = _label.Get()) label->GetObject().SetActive(false);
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
  const float reach = middle.y - camera->WorldToScreenPoint(rim).y / scale;
  // Above the balloon where the top band leaves room, below it otherwise.
  const bool above = middle.y - reach - kGap - label->size.y >= kTopBand;
  glm::vec2 at(middle.x, above ? middle.y - reach - kGap : middle.y + reach + kGap);
  // Kept whole on the screen, whatever the balloon's place.
  const float half = label->size.x * 0.5f;
  at.x = std::clamp(at.x, half, std::max(half, viewport.x / scale - half));
  label->anchor = {0, 0};
  label->pivot = {0.5f, above ? 1.0f : 0.0f};
  label->offset = at;
}

}  // namespace game
