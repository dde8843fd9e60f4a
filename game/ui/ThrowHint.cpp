#include "game/ui/ThrowHint.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/Object.h"
#include "engine/core/Scene.h"
#include "engine/di/Container.h"
#include "engine/render/Camera.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "game/core/GameSettings.h"
#include "game/darts/AimRule.h"
#include "game/darts/Dart.h"
#include "game/feedback/MainCam.h"
#include "game/hub/DataManager.h"
#include "game/hub/GameManager.h"
#include "game/stages/Stage.h"
#include "game/world/Hierarchy.h"
#include "game/world/Target.h"

namespace game {

namespace {

// The hand's moves within one cycle, in seconds from its start.
constexpr float kFadeIn = 0.3f;
constexpr float kPressed = 0.45f;
constexpr float kOnBalloon = 1.35f;
constexpr float kLifted = 1.55f;
constexpr float kGone = 1.95f;
// The ring rises above the fingertip while the hand holds, as the aim does above a held finger.
constexpr float kRingRisen = 0.85f;
// How much the hand shrinks while it presses, and how far (reference pixels) it rises as it
// lets go.
constexpr float kPressScale = 0.86f;
constexpr float kLiftRise = 40.0f;

float Phase(float t, float from, float to) {
  const float f = std::clamp((t - from) / (to - from), 0.0f, 1.0f);
  return f * f * (3 - 2 * f);
}

}  // namespace

void ThrowHint::Inject(engine::Container& container) {
  _gameManager.Resolve(container);
  _dataManager.Resolve(container);
  _mainCam.Resolve(container);
  _gameSettings.Resolve(container);
}

void ThrowHint::OnCreate() {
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

bool ThrowHint::IsShowing() const {
  const engine::RectTransform* root = _root.Get();
  return _showing && root && root->GetObject().IsActiveInHierarchy();
}

void ThrowHint::OnPlay() {
  // A save from before the hint has no key; its player has thrown already if the save has gone
  // past the first stage.
  if (_dataManager->ThrowHintShown() || _dataManager->CurrentStage() > 0) return;
  engine::RectTransform* root = _root.Get();
  if (!root || !_gameManager->ActiveStage()) return;
  _showing = true;
  _time = 0;
  root->GetObject().SetActive(true);
  Animate(0);
}

void ThrowHint::Hide() {
  _showing = false;
  if (engine::RectTransform* root = _root.Get()) root->GetObject().SetActive(false);
  if (engine::RectTransform* ring = _ring.Get()) ring->GetObject().SetActive(false);
}

void ThrowHint::OnUpdate() {
  if (!_showing) return;
  const Stage* stage = _gameManager->ActiveStage();
  if (!stage) return;
  // The first burst: the player has it. Stored at once, so a game closed now keeps it.
  if (stage->Progress() > 0) {
    _dataManager->ThrowHintShown(true);
    Hide();
    return;
  }
  Animate(GetScene().Time().deltaTime);
}

bool ThrowHint::FindGoal(glm::vec2& goal, float& scale, float above, float lowest) const {
  const engine::RectTransform* hand = _hand.Get();
  const engine::Camera* camera = _mainCam->Camera();
  const Stage* stage = _gameManager->ActiveStage();
  if (!hand || !camera || !stage) return false;
  const glm::vec2 viewport(camera->ViewportSize());
  const engine::Canvas* canvas = FindInAncestors<engine::Canvas>(hand->GetObject(), true);
  scale = canvas ? canvas->settings.ScaleFor(viewport) : 1.0f;
  if (scale <= 0) return false;
  const glm::vec2 reach(viewport.x * 0.5f, viewport.y);
  float best = std::numeric_limits<float>::max();
  bool bestReached = false;
  for (const Target* target : stage->Targets()) {
    if (target->IsInactived() || target->Type() == BalloonTypes::Dark ||
        !target->GetObject().IsActiveInHierarchy())
      continue;
    const glm::vec3 screen = camera->WorldToScreenPoint(target->GetObject().GetWorldPosition());
    if (screen.z <= 0 || screen.x < 0 || screen.x > viewport.x || screen.y < 0 ||
        screen.y > viewport.y)
      continue;
    const bool reached = screen.y / scale + above <= lowest;
    const float distance = glm::distance(glm::vec2(screen), reach);
    if ((reached && !bestReached) || (reached == bestReached && distance < best)) {
      best = distance;
      bestReached = reached;
      goal = glm::vec2(screen) / scale;
    }
  }
  return best < std::numeric_limits<float>::max();
}

void ThrowHint::Animate(float dt) {
  engine::RectTransform* hand = _hand.Get();
  if (!hand) return;
  // While the player holds or throws a dart the hand steps aside, and starts afresh after.
  const Dart* dart = _gameManager->ActiveDart();
  const bool busy = dart && dart->DartState() != DartStates::End;
  _time = busy ? 0 : _time + dt;
  if (_time >= kCycleSeconds) _time = std::fmod(_time, kCycleSeconds);
  glm::vec2 goal;
  float scale = 1;
  engine::RectTransform* ring = _ring.Get();
  if (_time <= dt || _from == _to) {
    const engine::Camera* camera = _mainCam->Camera();
    const glm::vec2 viewport = camera ? glm::vec2(camera->ViewportSize()) : glm::vec2(0);
    // The aim's height above a finger held on, in reference pixels once the scale is known.
    const float share = AimRule::AboveFinger(*_gameSettings, 1e9);
    float probe = 1;
    if (!FindGoal(goal, probe, 0, std::numeric_limits<float>::max())) {
      hand->GetObject().SetActive(false);
      if (ring) ring->GetObject().SetActive(false);
      return;
    }
    const float above = share * viewport.x / probe;
    const float bottom = viewport.y / probe;
    FindGoal(goal, scale, above, bottom - kBottomMargin);
    _scale = scale;
    _ringAbove = above;
    _to = goal + glm::vec2(0, above);
    _from = {_to.x, std::min(_to.y + kDragLength, bottom - kBottomMargin)};
    _from.y = std::max(_from.y, _to.y);
  }
  const float t = _time;
  const float drag = Phase(t, kPressed, kOnBalloon);
  const float lift = Phase(t, kOnBalloon, kLifted);
  glm::vec2 at = glm::mix(_from, _to, drag) - glm::vec2(0, kLiftRise * lift);
  const float press = Phase(t, kFadeIn, kPressed) * (1 - lift);
  const float alpha = busy ? 0.0f : Phase(t, 0, kFadeIn) * (1 - Phase(t, kLifted, kGone));
  hand->GetObject().SetActive(alpha > 0);
  hand->anchor = {0, 0};
  hand->offset = at;
  hand->GetObject().SetLocalScale(glm::vec3(1 - (1 - kPressScale) * press));
  if (engine::Image* image = _handImage.Get()) image->color.a = alpha;
  if (ring) {
    // Under the fingertip as the hand presses, risen above it while the hand holds and drags,
    // gone as it lets go.
    const float risen = Phase(t, kPressed, kRingRisen);
    const float ringAlpha = alpha * risen * (1 - lift);
    ring->GetObject().SetActive(ringAlpha > 0);
    ring->anchor = {0, 0};
    ring->offset = glm::mix(_from, _to, drag) - glm::vec2(0, _ringAbove * risen);
    if (auto* image = ring->GetObject().GetComponent<engine::Image>()) image->color.a = ringAlpha;
  }
}

}  // namespace game
