// Tells a player once which balloons to spare: the first time play starts on a stage with dark
// balloons, a short label appears over one of them and fades after a few seconds. The save keeps
// that it was shown, beside the rest of the player's progress, so a restart does not show it
// again.
#pragma once

#include <string_view>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/di/Required.h"
#include "engine/reactive/Subscription.h"
#include "engine/tween/Sequence.h"

namespace engine {
class Image;
class RectTransform;
class Text;
}  // namespace engine

namespace game {

class DataManager;
class GameManager;
class MainCam;
class Target;

class DarkBalloonHint : public engine::Component {
 public:
  static constexpr float kShowSeconds = 3.0f;
  static constexpr float kFadeSeconds = 0.4f;
  // Reference pixels between the balloon's edge on screen and the label.
  static constexpr float kGap = 16.0f;
  // Reference pixels along the top that the progress bar takes: the label stays below them.
  static constexpr float kTopBand = 340.0f;

  std::string_view TypeName() const override { return "DarkBalloonHint"; }
  void Inject(engine::Container& container) override;

  bool IsShowing() const;

  // Designer-set: the label's element (shown only while the hint shows) and its text. The
  // element is laid out from the top left corner of a full-screen parent.
  engine::Ref<engine::RectTransform> _label;
  engine::Ref<engine::Image> _backdrop;
  engine::Ref<engine::Text> _text;

 protected:
  void OnCreate() override;

 private:
  void OnPlay();
  void Hide();
  // The label's alpha, backdrop and text together (the backdrop keeps its own translucency).
  void SetAlpha(float alpha);
  // Puts the label beside `balloon` on the screen, above it where there is room.
  void PlaceOver(const Target& balloon);

  engine::Required<GameManager> _gameManager;
  engine::Required<DataManager> _dataManager;
  engine::Required<MainCam> _mainCam;
  engine::Subscription _subscription, _gameSubscription;
  engine::Sequence _sequence;
  float _alpha = 1;
  float _backdropAlpha = -1;  // the designer's, read at the first showing
};

}  // namespace game
