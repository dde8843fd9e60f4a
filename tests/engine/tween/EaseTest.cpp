/*
 * Easing curves and the punch function are sampled at fixed points and checked against their
 * contract. One test holds the listed curves to common rules: exact ends, clamping outside 0 to 1,
 * and no jumps. The others pin the shape of single curves and the swing of a punch. The curve list
 * is written by hand, so a new curve is covered only once it is added there.
 */
#include "engine/tween/Ease.h"

#include <gtest/gtest.h>

#include <cmath>

namespace engine {
namespace {

constexpr Ease kAllEases[] = {
    Ease::Linear,     Ease::InQuad,     Ease::OutQuad,      Ease::InOutQuad, Ease::InCubic,
    Ease::OutCubic,   Ease::InOutCubic, Ease::InQuart,      Ease::OutQuart,  Ease::InOutQuart,
    Ease::InQuint,    Ease::OutQuint,   Ease::InOutQuint,   Ease::InSine,    Ease::OutSine,
    Ease::InOutSine,  Ease::InExpo,     Ease::OutExpo,      Ease::InOutExpo, Ease::InCirc,
    Ease::OutCirc,    Ease::InOutCirc,  Ease::InBack,       Ease::OutBack,   Ease::InOutBack,
    Ease::InElastic,  Ease::OutElastic, Ease::InOutElastic, Ease::InBounce,  Ease::OutBounce,
    Ease::InOutBounce};

TEST(Ease, EveryCurveStartsAtZeroEndsAtOneExactlyAndStaysContinuous) {
  for (Ease ease : kAllEases) {
    // Names the curve by its enum number in failures, which the loop would otherwise leave open.
    SCOPED_TRACE(static_cast<int>(ease));
    EXPECT_EQ(EvaluateEase(ease, 0), 0);
    EXPECT_EQ(EvaluateEase(ease, 1), 1);
    EXPECT_EQ(EvaluateEase(ease, -0.5f), 0);
    EXPECT_EQ(EvaluateEase(ease, 1.5f), 1);
    EXPECT_EQ(EvaluateEase(ease, std::nanf("")), 0);
    // No jump anywhere, in particular where the in-out curves switch halves or near the ends.
    float previous = 0;
    // Neighbouring samples are 0.001 apart, so the limit of 0.05 allows a slope of up to 50. That
    // leaves room for steep curves but not for a real step.
    for (int i = 1; i <= 1000; ++i) {
      const float value = EvaluateEase(ease, i / 1000.0f);
      EXPECT_LT(std::abs(value - previous), 0.05f) << "at " << i / 1000.0f;
      previous = value;
    }
  }
}

TEST(Ease, CurvesHaveTheirShape) {
  struct Case {
    Ease ease;
    float t;
    float expected;
  };
  // For instance, OutQuad at 0.5 is 1 - 0.5² = 0.75, and InOutCubic at 0.75 is 1 - 0.5³ / 2 =
  // 0.9375.
  for (const Case& c : {Case{Ease::Linear, 0.3f, 0.3f}, Case{Ease::OutQuad, 0.5f, 0.75f},
                        Case{Ease::InOutQuad, 0.25f, 0.125f}, Case{Ease::InQuart, 0.5f, 0.0625f},
                        Case{Ease::OutQuart, 0.5f, 0.9375f}, Case{Ease::InOutCubic, 0.75f, 0.9375f},
                        Case{Ease::InOutSine, 0.5f, 0.5f}, Case{Ease::OutBounce, 1 / 2.75f, 1}}) {
    EXPECT_NEAR(EvaluateEase(c.ease, c.t), c.expected, 1e-5f) << static_cast<int>(c.ease);
  }
  float overshoot = 0;
  float dip = 1;
  for (int i = 1; i < 100; ++i) {
    overshoot = std::max(overshoot, EvaluateEase(Ease::OutBack, i / 100.0f));
    dip = std::min(dip, EvaluateEase(Ease::InBack, i / 100.0f));
  }
  EXPECT_GT(overshoot, 1.05f);
  EXPECT_LT(dip, -0.05f);
  EXPECT_GT(EvaluateEase(Ease::OutElastic, 0.1f), 1);
}

TEST(Ease, PunchIsZeroAtBothEndsAndReachesItsFullSwingFirst) {
  for (int vibrato : {0, 1, 5, 10}) {
    SCOPED_TRACE(vibrato);
    EXPECT_EQ(EvaluatePunch(0, vibrato, 1), 0);
    EXPECT_EQ(EvaluatePunch(1, vibrato, 1), 0);
    float highest = 0;
    // The samples are dense enough for one to fall within 0.001 of the peak even at vibrato 10.
    for (int i = 1; i < 4000; ++i)
      highest = std::max(highest, EvaluatePunch(i / 4000.0f, vibrato, 1));
    EXPECT_NEAR(highest, 1, 1e-3f);
    // With 0 as the last argument the punch never swings to the opposite side of its rest
    // position.
    for (int i = 1; i < 100; ++i) EXPECT_GE(EvaluatePunch(i / 100.0f, vibrato, 0), 0);
  }
}

}  // namespace
}  // namespace engine
