// The touch front of play: a finger on the playfield starts the game from the lobby, picks up a
// dart that follows it (just above it) while a gauge records the stroke and the landing preview
// shows where a release now would bring the dart down, and its release places the aim from the
// release point and the stroke (by the aim rule, AimRule.h), throws the dart at what the aim's
// ray meets and shows the aim marker for the flight. Touches over interface elements are left to
// the interface.
//
// A release with no held dart (play began after the finger went down, so none was picked up)
// throws nothing; the next touch picks one up.
#pragma once

#include <glm/glm.hpp>
#include <string_view>

#include "engine/animation/AnimationClip.h"
#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/di/Container.h"
#include "engine/di/Required.h"
#include "engine/input/Finger.h"
#include "engine/reactive/Subscription.h"
#include "game/core/GameStates.h"

namespace engine {
class Camera;
}

namespace game {

class Aim;
class GameManager;
class GameSettings;
class LandingPreview;
class LineThrowGauge;
class MainCam;
class ResourceManager;
class ThirdPartyManager;

class UserInputHandler : public engine::Component, public engine::Initializable {
 public:
  // The aim marker's animation outlasts the flight by this much, and the marker stays this much
  // longer still.
  static constexpr float kMarkerExtraSeconds = 0.15f;
  static constexpr float kMarkerRemovalSeconds = 0.2f;
  static constexpr const char* kFlyTrigger = "Fly";

  void Inject(engine::Container& container) override;
  // Listens to the sub-game state (once, after composition).
  void Initialize() override;

  void OnFingerSet(const engine::Finger& finger);
  void OnFingerUp(const engine::Finger& finger);

  // Designer-set (the scene). Only the clip's length is used: it times the marker's animation.
  engine::AnimationClip _flyClip;
  engine::Ref<LineThrowGauge> _lineThrowGauge;
  // Optional: without it nothing shows where the dart will land.
  engine::Ref<LandingPreview> _landingPreview;

 protected:
  // Registers with the touch input's global finger events, for good.
  void OnCreate() override;

 private:
  void OnChangeSubGameState(SubGameStates state);
  void OnFlyDart();
  // Shows where the held dart would land if the finger at `screen`, down for `heldSeconds`, were
  // lifted now, by the same steps a release takes.
  void ShowLanding(const engine::Camera& camera, glm::vec2 screen, double heldSeconds);
  void HideLanding();

  engine::Required<GameManager> _gameManager;
  engine::Required<ThirdPartyManager> _thirdPartyManager;
  engine::Required<ResourceManager> _resourceManager;
  engine::Required<Aim> _aim;
  engine::Required<MainCam> _mainCam;
  engine::Required<GameSettings> _gameSettings;
  engine::Subscription _subStateSubscription;
};

}  // namespace game
