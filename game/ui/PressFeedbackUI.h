// The press animation every button of the interface shares: while a finger holds the button it
// sinks to a slightly smaller size, and it springs back when the finger lifts or leaves. It sits
// beside the Button it animates and scales that button's object (the layout scales an element
// with its object's scale), so the label and the shading move with it. The press also plays the
// interface's press sound (through the game's sound effects, so the sound switch holds).
#pragma once

#include <string_view>

#include "engine/core/Component.h"
#include "engine/tween/Tween.h"

namespace game {

class AudioHandler;

class PressFeedbackUI : public engine::Component {
 public:
  static constexpr float kPressedScale = 0.92f;
  static constexpr float kDownSeconds = 0.06f;
  static constexpr float kUpSeconds = 0.18f;

  void Inject(engine::Container& container) override;

 protected:
  void OnUpdate() override;
  // A button hidden mid-press comes back at its resting size.
  void OnDisable() override;

 private:
  void Animate(bool pressed);

  AudioHandler* _audio = nullptr;  // optional: silent without it
  bool _pressed = false;
  engine::Tween _tween;
};

}  // namespace game
