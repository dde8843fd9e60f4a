// Tells a player once which balloons to spare: the first time play starts on a stage with dark
// balloons, a ring sits on each of them, following it, with a short label over one of them; all
// of it fades after a few seconds. The save keeps that it was shown, beside the rest of the
// player's progress, so a restart does not show it again.
#pragma once

#include <string_view>
#include <vector>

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
  // A ring's width over its balloon's on the screen, and how far it swells and shrinks around
  // that (a fraction), how many times a second, to draw the eye.
  static constexpr float kRingOverBalloon = 1.6f;
  static constexpr float kRingPulse = 0.08f;
  static constexpr float kRingPulsePerSecond = 1.5f;

  void Inject(engine::Container& container) override;

  bool IsShowing() const;
  // The balloon each shown ring sits on, in the rings' order.
  std::vector<const Target*> MarkedBalloons() const;

  // Designer-set: the label's element (shown only while the hint shows) and its text. The
  // element is laid out from the top left corner of a full-screen parent.
  engine::Ref<engine::RectTransform> _label;
  engine::Ref<engine::Image> _backdrop;
  engine::Ref<engine::Text> _text;
  // Designer-set: the element whose children are the rings (pictures that take no touches), laid
  // out from the top left corner of a full-screen parent like the label. One dark balloon per
  // ring is marked; a stage with more dark balloons than rings has the rest unmarked.
  engine::Ref<engine::RectTransform> _rings;

 protected:
  void OnCreate() override;
  // The rings follow their balloons once the frame's physics and motion have placed them.
  void OnLateUpdate() override;

 private:
  void OnPlay();
  void Hide();
  // The label's alpha, backdrop and text together (the backdrop keeps its own translucency).
  void SetAlpha(float alpha);
  // Puts the label beside `balloon` on the screen, above it where there is room.
  void PlaceOver(const Target& balloon);
  // Puts each ring on its balloon; one whose balloon burst or went away is hidden.
  void PlaceRings();
  // The rings in order (children of `_rings`).
  std::vector<engine::RectTransform*> Rings() const;

  engine::Required<GameManager> _gameManager;
  engine::Required<DataManager> _dataManager;
  engine::Required<MainCam> _mainCam;
  engine::Subscription _subscription, _gameSubscription;
  engine::Sequence _sequence;
  float _alpha = 1;
  float _backdropAlpha = -1;                 // the designer's, read at the first showing
  std::vector<engine::Ref<Target>> _marked;  // one per ring in use
  std::vector<float> _ringAlpha;             // the designer's, per ring
  double _shownAt = 0;                       // scaled game seconds
};

}  // namespace game
