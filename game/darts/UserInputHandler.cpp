/*
 * Turns finger events into dart throws in two halves. While a finger is down, OnFingerSet makes
 * sure an idle dart exists, moves the gauge and the dart with it and previews the landing;
 * OnFingerUp takes the stroke from the same gauge, places the aim and throws. Nothing about the
 * drag is kept here: the dart's own state tells whether one is held, and the gauge holds the
 * stroke. Both halves need InPlay, and leaving the play sub-state takes the preview away.
 */
#include "game/darts/UserInputHandler.h"

#include "engine/animation/Animator.h"
#include "engine/core/Object.h"
#include "engine/core/Scene.h"
#include "engine/input/TouchInput.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/render/Camera.h"
#include "game/core/GameSettings.h"
#include "game/core/SomeUtils.h"
#include "game/darts/Aim.h"
#include "game/darts/AimRule.h"
#include "game/darts/Dart.h"
#include "game/darts/DartDisplay.h"
#include "game/darts/LandingPreview.h"
#include "game/darts/LineThrowGauge.h"
#include "game/feedback/MainCam.h"
#include "game/hub/GameManager.h"
#include "game/hub/ResourceManager.h"
#include "game/services/ThirdPartyManager.h"
#include "game/stages/Stage.h"

namespace game {

namespace {

bool InPlay(const GameManager& gameManager) {
  return gameManager.GameState() == GameStates::InGame &&
         gameManager.SubGameState() == SubGameStates::InGame_Play;
}

}  // namespace

void UserInputHandler::Inject(engine::Container& container) {
  _gameManager.Resolve(container);
  _thirdPartyManager.Resolve(container);
  _resourceManager.Resolve(container);
  _aim.Resolve(container);
  _mainCam.Resolve(container);
  _gameSettings.Resolve(container);
}

void UserInputHandler::OnCreate() {
  engine::TouchInput& touches = engine::TouchInput::Of(GetScene());
  touches.OnFingerSet(*this, [this](const engine::Finger& finger) { OnFingerSet(finger); });
  touches.OnFingerUp(*this, [this](const engine::Finger& finger) { OnFingerUp(finger); });
}

void UserInputHandler::Initialize() {
  _subStateSubscription = _gameManager->subGameStateSubject.Subscribe(
      [this](SubGameStates state) { OnChangeSubGameState(state); });
}

void UserInputHandler::OnChangeSubGameState(SubGameStates state) {
  // A finger may still be down when play ends. OnFingerSet then returns before it reaches the
  // preview, so the preview has to be hidden from here.
  if (state == SubGameStates::InGame_Play)
    _aim->Activate();
  else
    HideLanding();
}

void UserInputHandler::OnFingerSet(const engine::Finger& finger) {
  if (finger.IsOverInterface()) return;
  // The first touch on the lobby starts the game; whatever that leads to is seen below.
  if (_gameManager->GameState() == GameStates::Lobby)
    _gameManager->gameStateSubject.Emit(GameStates::InGame);
  if (!InPlay(*_gameManager)) return;
  const engine::Camera* camera = _mainCam->Camera();
  if (!camera) return;
  const glm::vec3 p = AimRule::HeldPoint(*camera, finger.ScreenPosition());
  LineThrowGauge* gauge = _lineThrowGauge.Get();
  const Dart* held = _gameManager->ActiveDart();
  // An idle dart left by a release that threw nothing is carried on by the next touch; only a
  // missing dart, or one in another state, makes the stage spawn a new one.
  if (!held || held->DartState() != DartStates::Idle) {
    Stage* stage = _gameManager->ActiveStage();
    if (!stage) return;
    stage->SpawnNewDart();
    _aim->SetMove();
    if (gauge) gauge->OnStartDrag(p);
  }
  // The gauge moves before ShowLanding reads its stroke; the other way round, the preview would
  // lag one event behind the finger.
  if (gauge) gauge->SetPosition(p);
  // Asked again rather than reusing `held`, which was read before the stage spawned a dart.
  if (Dart* dart = _gameManager->ActiveDart()) {
    dart->SetPosition(AimRule::HeldDartPoint(*camera, finger.ScreenPosition()));
    ShowLanding(*camera, finger.ScreenPosition(), finger.age);
  }
}

void UserInputHandler::OnFingerUp(const engine::Finger& finger) {
  // With no finger down nothing is aimed, whether this release throws or not.
  HideLanding();
  // A finger taken away (focus lost, the system's own gesture) was not let go: nothing thrown.
  if (finger.cancelled || finger.IsOverInterface() || !InPlay(*_gameManager)) return;
  Dart* dart = _gameManager->ActiveDart();
  // No dart is held when play began after the finger came down: nothing is thrown, and the next
  // touch picks one up.
  if (!dart || dart->DartState() != DartStates::Idle) return;
  const engine::Camera* camera = _mainCam->Camera();
  if (!camera) return;
  const glm::vec3 from =
      AimRule::ReleasePoint(*camera, finger.ScreenPosition(), *_gameSettings, finger.age);
  const LineThrowGauge* gauge = _lineThrowGauge.Get();
  // The aim has to be moved before its position is read as the target. A missing gauge counts as
  // no stroke, like a tap.
  _aim->MoveAim(from, gauge ? gauge->GetLineDistance() : glm::vec3(0));
  const glm::vec3 target = _aim->GetPosition();
  dart->ThrowDart(target);
  // Comes after the throw, because it times the marker by the thrown dart's FlyTime.
  OnFlyDart();
  _thirdPartyManager->TriggerMediumImpact();
}

void UserInputHandler::ShowLanding(const engine::Camera& camera, glm::vec2 screen,
                                   double heldSeconds) {
  LandingPreview* preview = _landingPreview.Get();
  const Dart* dart = _gameManager->ActiveDart();
  const DartDisplay* display = dart ? dart->Display() : nullptr;
  if (!preview || !display) return;
  const LineThrowGauge* gauge = _lineThrowGauge.Get();
  const glm::vec3 stroke = gauge ? gauge->GetLineDistance() : glm::vec3(0);
  // Asks the aim only for the target it would have; MoveAim is left to a real release.
  const glm::vec3 target =
      _aim->TargetThrough(AimRule::AimPoint(camera, screen, stroke, *_gameSettings, heldSeconds));
  engine::PhysicsWorld& physics = engine::PhysicsWorld::Of(GetScene());
  ThrowModel::Flight flight;
  flight.from = display->Position();
  flight.gravity = physics.GetGravity().y;
  // Only the velocity is taken, since the dart may stop before or beyond the aimed point; the time
  // comes from FindLanding. With gravity -10, a drop of 1.25 takes 0.5 s, so a target 3 away needs
  // a horizontal speed of 6.
  flight.velocity = ThrowModel::Aim(flight.from, target, flight.gravity).velocity;
  // This also writes a drop and the first thing met into `flight`, so it must run before Show. The
  // landing is empty when the search meets nothing to stop on.
  const auto landing = ThrowModel::FindLanding(physics, flight);
  preview->Show(flight, landing, _mainCam->GetObject().GetWorldPosition());
}

void UserInputHandler::HideLanding() {
  if (LandingPreview* preview = _landingPreview.Get()) preview->Hide();
}

void UserInputHandler::OnFlyDart() {
  const Dart* dart = _gameManager->ActiveDart();
  float ft = dart ? dart->FlyTime() : 0.0f;
  _aim->OnThrow();
  engine::Object& marker = _resourceManager->AimSprite();
  marker.SetWorldPosition(_aim->GetObject().GetWorldPosition());
  // A flight of 0.45 s makes this 0.6, so a 1.2 s clip runs at speed 2 and the marker goes after
  // 0.8 s. Adding the extra time before the division also keeps the divisor above zero when the
  // flight time is 0.
  ft += kMarkerExtraSeconds;
  if (auto* animator = marker.GetComponentInChildren<engine::Animator>()) {
    animator->SetTrigger(kFlyTrigger);
    animator->SetSpeed(_flyClip.length / ft);
  }
  SomeUtils::timer(*this, ft + kMarkerRemovalSeconds,
                   [this, done = engine::Ref<engine::Object>(marker)] {
                     // The timer holds a handle, not a reference, since the marker may be gone
                     // before it fires.
                     if (engine::Object* object = done.Get()) GetScene().Destroy(*object);
                   });
}

}  // namespace game
