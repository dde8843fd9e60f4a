// Easing curves for tweens, and the punch curve (an elastic shake that comes back to its start).
#pragma once

#include <cstdint>

namespace engine {

enum class Ease : uint8_t {
  Linear,
  InQuad,
  OutQuad,
  InOutQuad,
  InCubic,
  OutCubic,
  InOutCubic,
  InQuart,
  OutQuart,
  InOutQuart,
  InQuint,
  OutQuint,
  InOutQuint,
  InSine,
  OutSine,
  InOutSine,
  InExpo,
  OutExpo,
  InOutExpo,
  InCirc,
  OutCirc,
  InOutCirc,
  InBack,
  OutBack,
  InOutBack,
  InElastic,
  OutElastic,
  InOutElastic,
  InBounce,
  OutBounce,
  InOutBounce,
};

// Eased progress for a linear progress `t`. Clamps t to [0, 1] and returns exactly 0 and 1 at the
// ends, so that a tween lands on its end value bit for bit; in between, Back and Elastic overshoot.
float EvaluateEase(Ease ease, float t);

// The punch curve: 0 at both ends (exactly), reaching +1 on its first swing. `vibrato` is the
// number of full oscillations (at least half of one); `elasticity` in [0, 1] scales the swings
// back past the start (0: out and back only, 1: as far back as forward, decaying).
float EvaluatePunch(float t, int vibrato, float elasticity);

// The project-wide ease of every tween that names none; OutQuad unless changed. A tween reads it
// when it starts. Safe to read from several threads (each scene runs on one).
void SetDefaultEase(Ease ease);
Ease DefaultEase();

}  // namespace engine
