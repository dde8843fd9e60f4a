// Shows a first-time player how to throw: on the first stage, until the player's first dart
// bursts a balloon, a hand presses on the lower screen, the ring that marks what the throw will
// hit rises above its fingertip as the aim does above a held finger, the hand drags until the
// ring is on a balloon and lifts, over and over, under a short caption. The save keeps that the
// player has burst one (a key beside the rest of the progress), so it shows once per player; a save
// from before the key, whose player has already gone past the first stage, counts as shown. Nothing
// of it takes touches: a finger on it throws as anywhere else on the playfield.
#pragma once

#include <glm/glm.hpp>
#include <string_view>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/di/Required.h"
#include "engine/reactive/Subscription.h"

namespace engine {
class Image;
class RectTransform;
class Text;
}  // namespace engine

namespace game {

class DataManager;
class GameManager;
class GameSettings;
class MainCam;
class Target;

class ThrowHint : public engine::Component {
 public:
  // One showing of the hand: it comes in, presses, drags onto the balloon, lifts and fades.
  static constexpr float kCycleSeconds = 2.6f;
  // Reference pixels below the balloon (and at least this far up from the bottom) where the
  // drag starts. The margin keeps the whole hand, which reaches some 150 below its fingertip,
  // above the caption, whose top stands 340 above the bottom: a hand over the words hides them.
  static constexpr float kDragLength = 520.0f;
  static constexpr float kBottomMargin = 560.0f;

  void Inject(engine::Container& container) override;

  bool IsShowing() const;
  // Where (screen pixels) the hand lets go: as far below the balloon as the aim rises above a
  // held finger, so that the ring is on the balloon.
  glm::vec2 DragEnd() const { return _to * _scale; }

  // Designer-set: the root shown while the hint shows, the hand (its pivot on the fingertip)
  // and the caption, all laid out from the top left corner of a full-screen parent.
  engine::Ref<engine::RectTransform> _root;
  engine::Ref<engine::RectTransform> _hand;
  engine::Ref<engine::Image> _handImage;
  engine::Ref<engine::RectTransform> _caption;
  // Optional: the ring above the fingertip, shown as the hand holds.
  engine::Ref<engine::RectTransform> _ring;

 protected:
  void OnCreate() override;
  void OnUpdate() override;

 private:
  void OnPlay();
  void Hide();
  // Where on the screen (reference pixels) the ring is dragged to: the balloon nearest the bottom
  // middle of the screen, the one a player reaches first, among those the ring reaches with the
  // hand above `lowest` (any, when none does). Nothing when none is in play.
  bool FindGoal(glm::vec2& goal, float& scale, float above, float lowest) const;
  void Animate(float dt);

  engine::Required<GameManager> _gameManager;
  engine::Required<DataManager> _dataManager;
  engine::Required<MainCam> _mainCam;
  engine::Required<GameSettings> _gameSettings;
  engine::Subscription _subscription, _gameSubscription;
  bool _showing = false;
  float _time = 0;
  glm::vec2 _from{0}, _to{0};
  float _scale = 1;
  // How far (reference pixels) the ring rides above the fingertip once the aim has risen.
  float _ringAbove = 0;
};

}  // namespace game
