// Shows a player where a dart that burst nothing came down: as it lands, a small puff of dust
// swells and fades on the screen over the landing point. Lives on a full-screen parent of the
// puff's element (laid out from its top left corner), which is shown only while it plays.
#pragma once

#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/di/Container.h"
#include "engine/di/Required.h"
#include "engine/reactive/Subscription.h"
#include "engine/tween/Sequence.h"

namespace engine {
class Image;
class Object;
class RectTransform;
}  // namespace engine

namespace game {

class AudioHandler;
class Dart;
class GameManager;
class MainCam;

class MissPuffUI : public engine::Component {
 public:
  static constexpr float kPuffSeconds = 0.45f;
  static constexpr float kStartScale = 0.45f;
  static constexpr float kEndScale = 1.4f;

  void Inject(engine::Container& container) override;

  // Plays the puff over `landing` (a world point) now.
  void PuffAt(const glm::vec3& landing);
  bool IsPuffing() const;

  // Designer-set: the puff's element (its Image and those of its children fade together).
  engine::Ref<engine::RectTransform> _puff;

 protected:
  void OnCreate() override;

 private:
  void OnThrown();
  void OnLanded();
  // The miss's soft thud, under the puff (silent without an audio handler).
  void PlayThud();

  engine::Required<GameManager> _gameManager;
  engine::Required<MainCam> _mainCam;
  AudioHandler* _audio = nullptr;  // optional
  engine::Ref<Dart> _flying;       // the dart thrown last, until it lands
  bool _burstSinceThrow = false;
  engine::Sequence _sequence;
  engine::Subscription _thrown;
  engine::Subscription _burst;
  engine::Subscription _landed;
};

}  // namespace game
