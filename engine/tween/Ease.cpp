/*
 * Maps progress t between 0 and 1 to eased progress, and computes a separate punch curve that
 * starts and ends at 0. EvaluateEase settles the ends first, then picks a formula that may rely on
 * 0 < t < 1; the power and bounce families share the helpers above it. EvaluatePunch uses none of
 * them. The default ease is process-wide state that the evaluators never consult, so a caller has
 * to read it and pass it in.
 */
#include "engine/tween/Ease.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <numbers>

namespace engine {

namespace {

// Relaxed access suffices because the value stands alone: no other data is published through it.
std::atomic<Ease> defaultEase{Ease::OutQuad};

constexpr float kPi = std::numbers::pi_v<float>;
constexpr float kBack = 1.70158f;
constexpr float kBackInOut = kBack * 1.525f;
constexpr float kElastic = 2 * kPi / 3;
constexpr float kElasticInOut = 2 * kPi / 4.5f;

// An n of 1 or less returns t itself. A negative base keeps its sign for odd n, which OutBack
// relies on.
float Power(float t, int n) {
  float r = t;
  for (int i = 1; i < n; ++i) r *= t;
  return r;
}
float InPow(float t, int n) {
  return Power(t, n);
}
float OutPow(float t, int n) {
  return 1 - Power(1 - t, n);
}
float InOutPow(float t, int n) {
  // Both halves meet at 0.5: for n = 3, 4 * 0.125 on the left and 1 - 1 / 2 on the right.
  return t < 0.5f ? Power(2, n - 1) * Power(t, n) : 1 - Power(-2 * t + 2, n) / 2;
}

float OutBounce(float t) {
  constexpr float n = 7.5625f;
  constexpr float d = 2.75f;
  if (t < 1 / d) return n * t * t;
  if (t < 2 / d) {
    t -= 1.5f / d;
    return n * t * t + 0.75f;
  }
  if (t < 2.5f / d) {
    t -= 2.25f / d;
    return n * t * t + 0.9375f;
  }
  t -= 2.625f / d;
  return n * t * t + 0.984375f;
}

}  // namespace

float EvaluateEase(Ease ease, float t) {
  if (!(t > 0)) return 0;  // also catches NaN
  // Makes the ends exact: OutExpo's formula alone would give 1 - 2^-10 at t = 1.
  if (t >= 1) return 1;
  switch (ease) {
    case Ease::Linear:
      return t;
    case Ease::InQuad:
      return InPow(t, 2);
    case Ease::OutQuad:
      return OutPow(t, 2);
    case Ease::InOutQuad:
      return InOutPow(t, 2);
    case Ease::InCubic:
      return InPow(t, 3);
    case Ease::OutCubic:
      return OutPow(t, 3);
    case Ease::InOutCubic:
      return InOutPow(t, 3);
    case Ease::InQuart:
      return InPow(t, 4);
    case Ease::OutQuart:
      return OutPow(t, 4);
    case Ease::InOutQuart:
      return InOutPow(t, 4);
    case Ease::InQuint:
      return InPow(t, 5);
    case Ease::OutQuint:
      return OutPow(t, 5);
    case Ease::InOutQuint:
      return InOutPow(t, 5);
    case Ease::InSine:
      return 1 - std::cos(t * kPi / 2);
    case Ease::OutSine:
      return std::sin(t * kPi / 2);
    case Ease::InOutSine:
      return -(std::cos(kPi * t) - 1) / 2;
    case Ease::InExpo:
      return std::exp2(10 * t - 10);
    case Ease::OutExpo:
      return 1 - std::exp2(-10 * t);
    case Ease::InOutExpo:
      return t < 0.5f ? std::exp2(20 * t - 10) / 2 : (2 - std::exp2(-20 * t + 10)) / 2;
    case Ease::InCirc:
      return 1 - std::sqrt(1 - t * t);
    case Ease::OutCirc:
      return std::sqrt(1 - (t - 1) * (t - 1));
    case Ease::InOutCirc:
      return t < 0.5f ? (1 - std::sqrt(1 - 4 * t * t)) / 2
                      : (std::sqrt(1 - Power(-2 * t + 2, 2)) + 1) / 2;
    case Ease::InBack:
      // Leaves the 0 to 1 range, dipping to about -0.1 near t = 0.42, so callers must accept
      // values outside it.
      return (kBack + 1) * t * t * t - kBack * t * t;
    case Ease::OutBack:
      return 1 + (kBack + 1) * Power(t - 1, 3) + kBack * Power(t - 1, 2);
    case Ease::InOutBack:
      return t < 0.5f
                 ? (Power(2 * t, 2) * ((kBackInOut + 1) * 2 * t - kBackInOut)) / 2
                 : (Power(2 * t - 2, 2) * ((kBackInOut + 1) * (t * 2 - 2) + kBackInOut) + 2) / 2;
    case Ease::InElastic:
      return -std::exp2(10 * t - 10) * std::sin((t * 10 - 10.75f) * kElastic);
    case Ease::OutElastic:
      return std::exp2(-10 * t) * std::sin((t * 10 - 0.75f) * kElastic) + 1;
    case Ease::InOutElastic:
      return t < 0.5f
                 ? -(std::exp2(20 * t - 10) * std::sin((20 * t - 11.125f) * kElasticInOut)) / 2
                 : (std::exp2(-20 * t + 10) * std::sin((20 * t - 11.125f) * kElasticInOut)) / 2 + 1;
    case Ease::InBounce:
      return 1 - OutBounce(1 - t);
    case Ease::OutBounce:
      return OutBounce(t);
    case Ease::InOutBounce:
      return t < 0.5f ? (1 - OutBounce(1 - 2 * t)) / 2 : (1 + OutBounce(2 * t - 1)) / 2;
  }
  // A value matching no case falls back to linear.
  return t;
}

float EvaluatePunch(float t, int vibrato, float elasticity) {
  if (!(t > 0) || t >= 1) return 0;
  // Half-waves of a sine; the first crest reaches the full punch, then the swings decay linearly
  // to nothing at the end.
  const float halfWaves = static_cast<float>(std::max(1, 2 * vibrato));
  // With vibrato 2 there are 4 half-waves and the crest is at 0.125. At t = 0.375 the sine is -1
  // and the envelope 0.625 / 0.875, so elasticity 0.5 gives about -0.36.
  const float crest = 1 / (2 * halfWaves);
  const float envelope = t <= crest ? 1 : (1 - t) / (1 - crest);
  float wave = std::sin(kPi * halfWaves * t);
  if (wave < 0) wave *= std::clamp(elasticity, 0.0f, 1.0f);
  return wave * envelope;
}

void SetDefaultEase(Ease ease) {
  defaultEase.store(ease, std::memory_order_relaxed);
}
Ease DefaultEase() {
  return defaultEase.load(std::memory_order_relaxed);
}

}  // namespace engine
