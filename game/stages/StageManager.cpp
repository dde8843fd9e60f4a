/*
 * Builds, swaps and retires stages. PrepareStage asks the resource manager for a ready stage and
 * falls back to GenerateStage, which draws balloons from the curves, spreads them through
 * BalloonLayout, adds random obstacles and hands everything to the stage. The new stage then
 * becomes the active one before the old is torn down. StartRemoveSplash drives the same path
 * between sub-stages, after the roller's sweep and a short delay. The game manager holds the stage
 * number and sub-stage index that decide what is built.
 */
#include "game/stages/StageManager.h"

#include <algorithm>
#include <cassert>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>
#include <optional>

#include "engine/assets/Template.h"
#include "engine/core/Object.h"
#include "engine/core/Random.h"
#include "engine/di/Container.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/render/MeshRenderer.h"
#include "engine/tween/ObjectTweens.h"
#include "game/core/SomeUtils.h"
#include "game/feedback/MainCam.h"
#include "game/hub/DataManager.h"
#include "game/hub/GameManager.h"
#include "game/hub/ResourceManager.h"
#include "game/stages/BalloonLayout.h"
#include "game/stages/Stage.h"
#include "game/world/Layers.h"
#include "game/world/NonTarget.h"
#include "game/world/Roller.h"
#include "game/world/Target.h"
#include "game/world/Trolly.h"

namespace game {

namespace {

// Toward zero (7.9 → 7, −0.5 → 0); a curve value beyond what a count can mean is held at the
// edge instead of overflowing.
int Truncate(float value) {
  // Tested first because std::clamp lets NaN through, and converting NaN to int is undefined.
  if (std::isnan(value)) return 0;
  constexpr float kLimit = 1e6f;
  return static_cast<int>(std::trunc(std::clamp(value, -kLimit, kLimit)));
}

// The box collider of an obstacle template, placed where the template puts the obstacle.
std::optional<LayoutScreen> ScreenOf(const engine::Template& block) {
  const engine::ObjectDesc& root = block.Root();
  // Works on the template's description, so no obstacle has to be created to know its box. The
  // first BoxCollider on the root decides; one on a child is not looked at.
  for (const engine::ComponentDesc& component : root.components) {
    if (!component.type || component.type->name != "BoxCollider") continue;
    glm::vec3 size(1), center(0);
    const engine::Json& fields = component.fields;
    // A missing or malformed field leaves the default, axis by axis: a size of [2, "x", 4] reads
    // as (2, 1, 4).
    auto read = [&fields](const char* key, glm::vec3& out) {
      const auto it = fields.find(key);
      if (it == fields.end() || !it->is_array() || it->size() != 3) return;
      for (int i = 0; i < 3; ++i)
        if ((*it)[i].is_number()) out[i] = (*it)[i].get<float>();
    };
    read("size", size);
    read("center", center);
    // Applied right to left: centre offset, scale, rotation, position. With no rotation, a centre
    // at y 1, scale 2 and position y 3 put the box centre at y 5.
    const glm::mat4 toWorld = glm::translate(glm::mat4(1), root.position) *
                              glm::mat4_cast(root.rotation) * glm::scale(glm::mat4(1), root.scale) *
                              glm::translate(glm::mat4(1), center);
    // Half extents must not be negative, so a size of -2 counts as 1. They stay unscaled because
    // toWorld already carries the scale.
    return LayoutScreen{toWorld, glm::abs(size) * 0.5f};
  }
  return std::nullopt;
}

// A reference that is unset or whose object is gone gives the world origin, so each spawn point
// getter returns a usable value.
glm::vec3 WorldPositionOf(const engine::Ref<engine::Object>& ref) {
  const engine::Object* object = ref.Get();
  return object ? object->GetWorldPosition() : glm::vec3(0);
}

}  // namespace

void StageManager::Inject(engine::Container& container) {
  _dataManager.Resolve(container);
  _resourceManager.Resolve(container);
  _gameManager.Resolve(container);
  _mainCam = container.TryResolve<MainCam>();
  // Keeps a pointer into the catalogue rather than a copy, so the catalogue must outlive this
  // component.
  if (const auto* catalogue = container.TryResolve<ResourceManager::Settings>())
    _blockTemplates = &catalogue->nontargets;
}

glm::vec3 StageManager::DartSpawnpoint() const {
  return WorldPositionOf(_dartSpawnPoint);
}
glm::vec3 StageManager::AimSpawnpoint() const {
  return WorldPositionOf(_aimSpawnPoint);
}
glm::vec3 StageManager::NonTargetSpawnPoint() const {
  return WorldPositionOf(_nonTargetSpawnPoint);
}
glm::vec3 StageManager::TargetSpawnPoint() const {
  return WorldPositionOf(_spawnPoint);
}

void StageManager::OnCreate() {
  // Balloons float in a bunch and may overlap: they never push each other apart.
  engine::PhysicsWorld::Of(GetScene()).SetLayerCollision(Layers::kBalloon, Layers::kBalloon, false);
}

void StageManager::OnStart() {
  // SkipCurrent keeps the property's initial 0 from being stored as the stage number and forcing
  // the lobby at start. The number is stored before Lobby is emitted, so whoever reacts to the
  // lobby already reads the new stage.
  _customStageSubscription = _customStage.Subscribe(
      [this](int stage) {
        _dataManager->CurrentStage(stage);
        _gameManager->gameStateSubject.Emit(GameStates::Lobby);
      },
      engine::OnSubscribe::SkipCurrent);
  StartPusher();
}

void StageManager::StartPusher() {
  engine::Object* pusher = _targetPusher.Get();
  if (!pusher) return;
  // A looping sequence restarts every pass from the values its steps read on the first pass.
  _pusherCycle = engine::Tweens(*this).NewSequence(pusher);
  // The second step lasts 0 s, so the pusher jumps back instead of gliding, and -1 repeats the
  // pair without end.
  _pusherCycle.Append(engine::DoLocalMoveZ(*pusher, kPusherEndZ, kPusherSeconds))
      .Append(engine::DoLocalMoveZ(*pusher, kPusherRestartZ, 0.0f))
      .SetLoops(-1);
}

void StageManager::PrepareStage(int key) {
  const ColorPair* pair = _gameManager->ActiveColorPair();
  if (engine::Object* background = _background.Get(); background && pair)
    if (auto* renderer = background->GetComponent<engine::MeshRenderer>())
      renderer->material = pair->mainMaterial;

  Stage* stage = _resourceManager->GetStage(key, _gameManager->SubStageIdx());
  // The fallback feeds the curves the current stage number, not `key`; StartRemoveSplash passes
  // that same number as the key.
  if (!stage) stage = &GenerateStage(_gameManager->CurrentStage());
  // The old stage is held here because _activeStage is overwritten before the old one is retired.
  // ActiveStage() therefore already gives the new stage while it activates.
  engine::Ref<Stage> previous = _activeStage;
  _activeStage = stage;
  stage->ActivateStage();
  if (Stage* old = previous.Get()) old->DeActivateStage();
}

Stage& StageManager::GenerateStage(int idx) {
  Stage& stage = _resourceManager->EmptyStage();
  std::vector<Target*> targets;
  std::vector<NonTarget*> nonTargets;

  const float x = static_cast<float>(idx);
  const float maxSize = _maxSizeCurve.Evaluate(x);
  const float minSize = _minSizeCurve.Evaluate(x);
  const float balloons = _balloonCountCurve.Evaluate(x);
  const float bombs = _bombCountCurve.Evaluate(x);
  const float darks = _darkCountCurve.Evaluate(x);
  // Both bounds are cut to whole numbers before the draw: curve values 2.2 and 4.7 become 2 and 4,
  // so balloons get scale 2 or 3.
  const int maxI = Truncate(maxSize);
  const int minI = Truncate(minSize);

  // `make` picks the kind of balloon to create. A count of 0 or below makes none, so a curve value
  // of -3.2 simply holds that kind back.
  auto place = [&](int count, Target& (ResourceManager::*make)() const) {
    for (int i = 0; i < count; ++i) {
      Target& balloon = ((*_resourceManager).*make)();
      const float s = GetRandomScale(minI, maxI);
      balloon.GetObject().SetLocalScale(glm::vec3(s));
      balloon.GetObject().SetWorldPosition(GetRandomPos(TargetSpawnPoint()));
      targets.push_back(&balloon);
    }
  };
  place(Truncate(balloons), &ResourceManager::BasicTarget);
  place(Truncate(bombs), &ResourceManager::BombTarget);
  place(Truncate(darks), &ResourceManager::DarkTarget);
  // Needs all three kinds in the list, since they are laid out against each other. It also runs
  // before a trolly takes its rider, so the layout does not rewrite the position of a balloon
  // already handed over.
  SpreadBalloons(targets, minI);

  engine::Random& random = engine::Random::Shared();
  // The draw gives 0 to 7: one value for the trolly, one for the tank, two for the plane alone,
  // one for plane and block, and the remaining 5, 6 and 7 for a block alone.
  switch (random.Range(0, 8)) {
    case 0:
      // A trolly needs a balloon to carry; a stage without one gets a block instead.
      if (targets.empty()) {
        nonTargets.push_back(&GetBlockObject());
      } else {
        Target& rider =
            *targets[static_cast<size_t>(random.Range(0, static_cast<int>(targets.size())))];
        nonTargets.push_back(&GetTrolly(rider));
      }
      break;
    case 1:
      nonTargets.push_back(&GetTank());
      break;
    case 2:
    case 3:
      nonTargets.push_back(&GetAirPlane());
      break;
    case 4:
      nonTargets.push_back(&GetAirPlane());
      nonTargets.push_back(&GetBlockObject());
      break;
    default:
      nonTargets.push_back(&GetBlockObject());
      break;
  }

  // Only adopts the content; the counts are set when PrepareStage activates the returned stage.
  stage.SetTargets(targets, nonTargets);
  return stage;
}

// A carrier's template holds a NonTarget beside its Trolly (the catalogue's promise); the
// carrier starts at the carriers' spawn point and glides onto its route from there.
NonTarget& StageManager::GetTrolly(Target& target) {
  Trolly& trolly = _resourceManager->Trolly();
  NonTarget* nonTarget = trolly.GetObject().GetComponent<NonTarget>();
  assert(nonTarget && "a carrier template needs a NonTarget");
  trolly.GetObject().SetWorldPosition(NonTargetSpawnPoint());
  trolly.SetTarget(target);
  return *nonTarget;
}
NonTarget& StageManager::GetTank() {
  Trolly& tank = _resourceManager->Tank();
  NonTarget* nonTarget = tank.GetObject().GetComponent<NonTarget>();
  assert(nonTarget && "a carrier template needs a NonTarget");
  tank.GetObject().SetWorldPosition(NonTargetSpawnPoint());
  return *nonTarget;
}
NonTarget& StageManager::GetAirPlane() {
  Trolly& airPlane = _resourceManager->AirPlane();
  NonTarget* nonTarget = airPlane.GetObject().GetComponent<NonTarget>();
  assert(nonTarget && "a carrier template needs a NonTarget");
  airPlane.GetObject().SetWorldPosition(NonTargetSpawnPoint());
  return *nonTarget;
}

// Sets no position, unlike the carriers above. ScreenOf relies on this when it works out a block's
// place from its template alone.
NonTarget& StageManager::GetBlockObject() {
  return _resourceManager->GetRandomNonTarget();
}

void StageManager::SpreadBalloons(const std::vector<Target*>& balloons, int minScale) const {
  LayoutRules rules;
  rules.centre = TargetSpawnPoint();
  rules.halfSize = kScatter;
  rules.minScale = static_cast<float>(minScale);
  rules.reach = _spreadReach;
  // Without a camera or a band, the layout gets neither a sight line nor screens, and works from
  // the spawn box and scales alone.
  if (_mainCam && _topBandDrop > 0) {
    const engine::Object& camera = _mainCam->GetObject();
    // The rest position, not where a shake has the camera now: the layout must not depend on
    // when the stage is built.
    rules.sight = LayoutSight{_mainCam->OriginPos(),
                              camera.Forward(),
                              _topBandDrop,
                              AimSpawnpoint().y,
                              glm::distance(DartSpawnpoint(), _mainCam->OriginPos()),
                              _mainCam->DesignedSideSlope()};
    // Any block may come with the stage: none may hide a balloon.
    if (_blockTemplates)
      for (const auto& block : *_blockTemplates)
        if (block)
          if (const std::optional<LayoutScreen> screen = ScreenOf(*block))
            rules.screens.push_back(*screen);
  }
  std::vector<LayoutBalloon> layout;
  for (const Target* balloon : balloons) {
    LayoutBalloon b;
    b.position = balloon->GetObject().GetWorldPosition();
    // One axis is enough because `place` gives each balloon the same scale on all three.
    b.scale = balloon->GetObject().GetLocalScale().x;
    // A balloon without a sphere collider keeps the default radius of LayoutBalloon.
    if (const auto* sphere = dynamic_cast<const engine::SphereCollider*>(balloon->_collider.Get()))
      b.radius = sphere->GetRadius();
    b.dark = balloon->Type() == BalloonTypes::Dark;
    b.marked = b.dark || balloon->Type() == BalloonTypes::Bomb;
    layout.push_back(b);
  }
  BalloonLayout(rules).Spread(layout);
  // Results are matched to balloons by index, so Spread must keep the order and length of the
  // list. Scale is written back along with position, so a size changed by the layout takes effect.
  for (size_t i = 0; i < balloons.size(); ++i) {
    engine::Object& object = balloons[i]->GetObject();
    object.SetLocalScale(glm::vec3(layout[i].scale));
    object.SetWorldPosition(layout[i].position);
  }
}

glm::vec3 StageManager::GetRandomPos(const glm::vec3& originPos) const {
  engine::Random& random = engine::Random::Shared();
  // Each axis is drawn on its own, which fills a cube: around y 5 the height falls between 3.5 and
  // 6.5. Separate statements fix the order of the draws, which constructor arguments would not.
  const float dx = random.Range(-kScatter, kScatter);
  const float dy = random.Range(-kScatter, kScatter);
  const float dz = random.Range(-kScatter, kScatter);
  return originPos + glm::vec3(dx, dy, dz);
}

float StageManager::GetRandomScale(int min, int max) const {
  return static_cast<float>(engine::Random::Shared().Range(min, max));
}

void StageManager::StartRemoveSplash(float time) {
  if (Roller* roller = _roller.Get()) {
    const ColorPair* pair = _gameManager->ActiveColorPair();
    roller->StartRemove(pair ? pair->mainMaterial : nullptr, time);
  }
  // The timer starts even without a roller, so play still resumes; a `time` of 2 fires at 2.1 s.
  // The stage number is read when it fires, not when the sweep begins. The stage is prepared
  // before InGame_Play is emitted, so listeners find the new one in place.
  SomeUtils::timer(*this, time + kAfterSweep, [this] {
    PrepareStage(_gameManager->CurrentStage());
    _gameManager->subGameStateSubject.Emit(SubGameStates::InGame_Play);
  });
}

}  // namespace game
