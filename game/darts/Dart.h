// The projectile the player throws. Held at the finger until released, it is thrown on a
// ballistic arc that comes down on the aimed point under gravity alone; in flight it turns to
// face its velocity and spins, bursts every balloon its body touches (a dark one fails the stage
// during play), sticks in the obstacles and carriers it touches, and lands when its tip meets
// the playfield surface or an obstacle. The stage creates, keeps and removes its darts. The arc
// is the throw model's (ThrowModel.h), which the landing preview shows before the release.
#pragma once

#include <glm/glm.hpp>
#include <string_view>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "game/darts/DartStates.h"

namespace engine {
class Collider;
class Object;
class TrailRenderer;
}  // namespace engine

namespace game {

class Aim;
class AudioHandler;
class DartDisplay;
class GameManager;
class ResourceManager;
class ThirdPartyManager;

class Dart : public engine::Component {
 public:
  // The landing finishes (state End, rigid body removed) this long after the tip's contact.
  static constexpr float kLandingSeconds = 0.1f;
  // The flight's turn towards its velocity, per second, and the model's spin, degrees per second.
  static constexpr float kTurnRate = 19.0f;
  static constexpr float kSpinDegrees = 420.0f;
  // The end-of-flight marker's stretch along x, and how long it takes.
  static constexpr float kDartEndStretch = 6.0f;
  static constexpr float kDartEndSeconds = 0.1f;
  static constexpr float kRemoveEffectScale = 8.0f;

  std::string_view TypeName() const override { return "Dart"; }
  // The aim may be missing from a scene without touch play (tests of other parts, tools): the
  // landing then leaves no aim to reset.
  void Inject(engine::Container& container) override;

  float FlyTime() const { return _flyTime; }
  DartStates DartState() const { return _dartState; }
  bool TrollyEntered() const { return _trollyEntered; }
  // How many times this dart has told a carrier it was hit (at most once, whatever it touches).
  int CarrierHits() const { return carrierHits_; }
  DartDisplay* Display() const { return _dartDisplay.Get(); }

  // Wires the body's contacts to this dart and places the body; the stage calls it once, right
  // after creating the dart.
  void Initialize(const glm::vec3& pos);
  // Places the body (every frame while the finger holds the dart).
  void SetPosition(const glm::vec3& pos);
  // Throws from where the body is towards `to`, with the throw sound.
  void ThrowDart(const glm::vec3& to);
  // The same from `from`, without the sound.
  void ThrowDart(const glm::vec3& from, const glm::vec3& to);
  // Ends a flight (the tip calls it), once; outside a flight it does nothing.
  void StopDartFly();
  // Removes the dart; with `useParticle`, a landed dart leaves its removal effect and sound.
  void DestroyDart(bool useParticle);

  // Designer-set (the template).
  engine::Ref<DartDisplay> _dartDisplay;
  engine::Ref<engine::TrailRenderer> _flyTrail;  // its renderer disabled in the template
  engine::Ref<engine::Object> _dartEnd;          // inactive in the template

 protected:
  // After the physics step and animation: the flight's orientation and spin.
  void OnLateUpdate() override;

 private:
  // Steps 3 to 6 of a throw, from wherever the body is now.
  void Throw(const glm::vec3& to);
  float GetForce(const glm::vec3& from, const glm::vec3& to);
  void OnTriggerEnter(engine::Collider& other);
  void OnObstacle(engine::Object& touched);
  void OnBalloon(engine::Object& touched);

  ResourceManager* _resourceManager = nullptr;
  ThirdPartyManager* _thirdPartyManager = nullptr;
  GameManager* _gameManager = nullptr;
  Aim* _aim = nullptr;
  AudioHandler* _audio = nullptr;

  float _flyTime = 0;
  bool _trollyEntered = false;
  DartStates _dartState = DartStates::Idle;
  int carrierHits_ = 0;
  bool landing_ = false;  // frozen, waiting the tenth of a second to End
};

}  // namespace game
