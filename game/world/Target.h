// A balloon the player bursts (Basic, Bomb, Link) or must spare (Dark). Its stage activates it;
// a dart, a blast or its own fall below the world bursts it: an effect, a paint splash on the
// playfield, a sound, and a report to the stage that owns it. The object itself stays, invisible
// and without collision, until its stage goes.
#pragma once

#include <glm/glm.hpp>
#include <string_view>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/di/Required.h"
#include "game/world/BalloonTypes.h"

namespace engine {
class Collider;
class RigidBody;
}  // namespace engine

namespace game {

class AudioHandler;
class GameManager;
class ResourceManager;
class StageManager;
class TargetSplashMask;

class Target : public engine::Component {
 public:
  // A balloon below this world height has left the playfield and bursts by itself.
  static constexpr float kFallHeight = -10.0f;
  // So has one above this height: balloons float at most 4.6 up (the spawn box, the sky routes),
  // the camera looks down from 12, and one knocked up here (a pushed block, a flung carrier) would
  // hang out of sight and out of reach, leaving its stage one balloon short for good.
  static constexpr float kFlyAwayHeight = 9.0f;
  // And so has one knocked sideways past the playfield's edge (the floor spans x −7 to 7) or
  // back behind the camera (it stands over z −6, and its view's lower edge meets balloon heights
  // about half a metre behind it): floating without gravity, it would come to rest there, out of
  // sight and reach. Carriers' routes and spawn points stay within x ±6 and z −6 onwards. This
  // holds for the balloons of the stage in play.
  static constexpr float kFieldHalfWidth = 7.0f;
  static constexpr float kBehindCamera = -7.5f;

  void Inject(engine::Container& container) override;

  BalloonTypes Type() const { return _type; }
  bool IsOnTrolly() const { return _isOnTrolly; }
  // Burst or retired with its stage.
  bool IsInactived() const { return _inactived; }
  TargetSplashMask* SplashMask() const { return _splashMask.Get(); }
  const glm::vec4& MainColor() const { return _mainColor; }
  const glm::vec3& OriginScale() const { return _originScale; }

  // Takes the active colour pair and the current world scale; may run more than once.
  // Also gives the balloon's skin its polish (sheen), whoever laid the balloon out.
  void ActiveTarget();
  // Bursts the balloon. A balloon that has already burst (or was retired) stays as it is: a
  // second report would count it twice.
  void OnExplosion();
  // The stage is going: marks the balloon inactive and destroys its splash.
  void InActiveTarget();
  // Fades the splash with the splash-disappear effect; nothing without a splash.
  void DisappearSplash();
  // A carrier takes the balloon: it drops its own rigid body and moves with the carrier.
  void SetOnTrolly();

  // The sheen of the visible body: a balloon is a polished, rounded skin.
  static constexpr float kSheen = 1.0f;

  // Designer-set.
  engine::Ref<engine::Object> _display;  // the visible body, with the mesh renderer
  engine::Ref<engine::Collider> _collider;
  BalloonTypes _type = BalloonTypes::Basic;
  engine::Ref<engine::RigidBody> _rigidbody;  // may be empty
  bool isDownDir = false;
  // May be empty: an effect left inactive in the template and shown at the burst (a dark
  // balloon's red flash, so that hitting one reads as the mistake it is).
  engine::Ref<engine::Object> _burstFlash;

 protected:
  // After the physics step and animation: the fall check.
  void OnLateUpdate() override;

 private:
  void BurstEffect(const glm::vec4& color);
  void Splash(const glm::vec4& color);

  engine::Required<GameManager> _gameManager;
  engine::Required<StageManager> _stageManager;
  engine::Required<ResourceManager> _resourceManager;
  engine::Required<AudioHandler> _audio;

  glm::vec4 _mainColor{1, 1, 1, 1};
  engine::Ref<TargetSplashMask> _splashMask;
  bool _inactived = false;
  bool _isOnTrolly = false;
  glm::vec3 _originScale{0};
};

}  // namespace game
