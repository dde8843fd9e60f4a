/*
 * Carries a balloon from activation to burst and clean-up. ActiveTarget stores the scale and
 * colour that the later effects use, so it has to run before a burst. Dart hits, blasts and the
 * bounds check in OnLateUpdate share one exit, OnExplosion, which picks the effect by kind,
 * reports to the owning stage, hides the body and sets _inactived. That flag stops later bursts
 * and bounds checks, while the object and its splash reference stay usable for DisappearSplash and
 * InActiveTarget.
 */
#include "game/world/Target.h"

#include <cmath>

#include "engine/core/Object.h"
#include "engine/core/Random.h"
#include "engine/core/Scene.h"
#include "engine/di/Container.h"
#include "engine/physics/Collider.h"
#include "engine/physics/RigidBody.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "game/feedback/AudioHandler.h"
#include "game/hub/GameManager.h"
#include "game/hub/ResourceManager.h"
#include "game/stages/Stage.h"
#include "game/stages/StageManager.h"
#include "game/world/Bomb.h"
#include "game/world/Hierarchy.h"
#include "game/world/PlayEvents.h"
#include "game/world/TargetExplosionParticle.h"
#include "game/world/TargetSplashMask.h"
#include "game/world/Trolly.h"

namespace game {

namespace {
const glm::vec4 kBlack{0, 0, 0, 1};
}  // namespace

void Target::Inject(engine::Container& container) {
  _gameManager.Resolve(container);
  _stageManager.Resolve(container);
  _resourceManager.Resolve(container);
  _audio.Resolve(container);
}

void Target::ActiveTarget() {
  _originScale = GetObject().GetWorldScale();
  if (engine::Object* display = _display.Get())
    if (auto* renderer = display->GetComponent<engine::MeshRenderer>()) renderer->sheen = kSheen;
  // Without an active pair the balloon keeps its previous colour, white at first, and its own
  // material.
  const ColorPair* pair = _gameManager->ActiveColorPair();
  if (!pair) return;
  _mainColor = pair->opColor;
  // Other kinds store the colour but keep the material they were laid out with.
  if (_type != BalloonTypes::Basic) return;
  if (engine::Object* display = _display.Get())
    if (auto* renderer = display->GetComponent<engine::MeshRenderer>())
      renderer->material = pair->mainMaterial;
}

void Target::OnExplosion() {
  if (_inactived) return;
  PlayEvents::Of(GetScene()).popped.Emit(_type);
  const glm::vec3 position = GetObject().GetWorldPosition();
  // Null outside a stage: the pop then plays as a combo of 1 and no removal is reported.
  Stage* stage = FindInAncestors<Stage>(GetObject());
  switch (_type) {
    case BalloonTypes::Basic:
      // The scaling lifts every component, alpha included: 0.5 becomes 0.6. The splash takes the
      // unscaled colour.
      BurstEffect(_mainColor * 1.2f);
      Splash(_mainColor);
      // Higher with every burst of a combo (this one included).
      _audio->Play_pop(stage ? stage->NextComboCount() : 1);
      break;
    case BalloonTypes::Bomb:
      _resourceManager->Bomb().ExplosionBomb(_originScale, position);
      break;
    case BalloonTypes::Dark:
      BurstEffect(kBlack);
      Splash(kBlack);
      _audio->Play_pop();
      _audio->Play_dark_burst();
      break;
    case BalloonTypes::Link:
      break;
  }

  if (stage) {
    stage->OnTargetRemoved(*this);
    // Only Basic and Dark have made a splash by now; for the others the reference is empty.
    if (TargetSplashMask* splash = _splashMask.Get())
      splash->GetObject().SetParent(&stage->GetObject(), true);
  }

  if (engine::Object* flash = _burstFlash.Get()) flash->SetActive(true);
  // Only the visible body shrinks, so the balloon's own transform still holds for the carrier
  // lookup below.
  if (engine::Object* display = _display.Get()) display->SetLocalScale(glm::vec3(0));
  if (engine::Collider* collider = _collider.Get()) collider->SetEnabled(false);
  if (engine::RigidBody* body = _rigidbody.Get()) body->SetKinematic(true);
  _inactived = true;

  if (_isOnTrolly)
    if (Trolly* carrier = FindInAncestors<Trolly>(GetObject())) carrier->StopMove();
}

void Target::BurstEffect(const glm::vec4& color) {
  // Draw clamps the length of this vector to 1 to 3: a uniform scale of 2 gives about 1.04, a
  // scale of 1 gives 0.52 and is raised to 1.
  _resourceManager->TargetExplosionParticle().Draw(_originScale * 0.3f,
                                                   GetObject().GetWorldPosition(), color);
}

void Target::Splash(const glm::vec4& color) {
  TargetSplashMask& splash = _resourceManager->TargetSplashMask();
  _splashMask = splash;
  const glm::vec3 balloon = GetObject().GetWorldPosition();
  // Keeps the balloon's x and z but takes the height of the aim spawn point, however high the
  // balloon burst.
  const glm::vec3 onField{balloon.x, _stageManager->AimSpawnpoint().y, balloon.z};
  // A dark splash stays plain black; a coloured one varies a little in brightness.
  const float shade =
      _type == BalloonTypes::Dark ? 1.0f : engine::Random::Shared().Range(0.9f, 1.0f);
  const glm::vec4 tint{glm::vec3(color) * shade, 1.0f};
  splash.Draw(_originScale, onField, _resourceManager->GetRandomSplashSprite(), tint);
}

void Target::InActiveTarget() {
  _inactived = true;
  // The splash hangs under the stage rather than the balloon, so it is destroyed by its own
  // reference.
  if (TargetSplashMask* splash = _splashMask.Get()) GetScene().Destroy(splash->GetObject());
}

void Target::DisappearSplash() {
  TargetSplashMask* splash = _splashMask.Get();
  if (!splash) return;
  splash->Disappear();
  engine::Object& effect = _resourceManager->SplashDisappearParticle();
  effect.SetLocalScale(splash->GetObject().GetLocalScale());
  effect.SetWorldPosition(splash->GetObject().GetWorldPosition());
  const ColorPair* pair = _gameManager->ActiveColorPair();
  if (!pair) return;
  const glm::vec3 op(pair->opColor);
  std::vector<engine::ParticleSystem*> systems;
  effect.GetComponentsInChildren(systems);
  // Each system runs from the pair's colour to twice its value over a particle's life, for example
  // 0.4 to 0.8.
  for (engine::ParticleSystem* system : systems)
    system->colorOverLifetime.SetColorKeys({{op, 0.0f}, {op * 2.0f, 1.0f}});
}

void Target::SetOnTrolly() {
  if (engine::RigidBody* body = _rigidbody.Get()) GetScene().Destroy(*body);
  // Emptied so that a later burst skips the body; the flag below makes that burst stop the
  // carrier.
  _rigidbody.Reset();
  _isOnTrolly = true;
}

void Target::OnLateUpdate() {
  if (_inactived) return;
  const glm::vec3 at = GetObject().GetWorldPosition();
  // These limits hold on every stage and are strict: a balloon at exactly 9 stays, one at 9.1
  // bursts.
  if (at.y < kFallHeight || at.y > kFlyAwayHeight) {
    OnExplosion();
    return;
  }
  // Off the side or behind the camera counts only on the stage in play: balloons of stages built
  // elsewhere (a tool's or a test's, away from the playfield) stay where they are put.
  if (std::abs(at.x) <= kFieldHalfWidth && at.z >= kBehindCamera) return;
  const Stage* stage = FindInAncestors<Stage>(GetObject());
  if (stage && stage == _stageManager->ActiveStage()) OnExplosion();
}

}  // namespace game
