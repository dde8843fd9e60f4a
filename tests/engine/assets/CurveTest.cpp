/*
 * Checks Curve, a list of keys joined by cubic Hermite pieces, and its reading from JSON. The
 * first tests evaluate curves built in code against hand-worked values, at the keys, between them
 * and outside them. The CurveJson tests go through ReadCurve, which turns a JSON text into a curve
 * and hands back the error message if there is one.
 */
#include "engine/assets/Curve.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/assets/FieldReader.h"

namespace engine {
namespace {

TEST(Curve, PassesExactlyThroughItsKeys) {
  const Curve curve({{0, 1, 0, 2}, {1, 3, -1, 4}, {2.5f, -2, 5, 0}});
  for (const CurveKey& key : curve.Keys()) EXPECT_EQ(curve.Evaluate(key.time), key.value);
}

TEST(Curve, HermiteBetweenKeysScalesTangentsByTheInterval) {
  // Over an interval of 2 the slopes count double: h10(0.5) * 2 * 1 + h01(0.5) * 1 = 0.25 + 0.5.
  const Curve leaving({{0, 0, 0, 1}, {2, 1, 0, 0}});
  EXPECT_FLOAT_EQ(leaving.Evaluate(1), 0.75f);
  // An arriving slope pulls the middle down: h01(0.5) * 1 + h11(0.5) * 1 * 2 = 0.5 - 0.25.
  const Curve arriving({{0, 0, 0, 0}, {1, 1, 2, 0}});
  EXPECT_FLOAT_EQ(arriving.Evaluate(0.5f), 0.25f);
  // Flat tangents give the smoothstep: at a quarter, 3s^2 - 2s^3 of the rise.
  const Curve flat({{10, 0}, {14, 8}});
  // s = (11 - 10) / 4 = 0.25, so the rise of 8 gives 8 * 0.15625 = 1.25.
  EXPECT_FLOAT_EQ(flat.Evaluate(11), 8 * (3 * 0.0625f - 2 * 0.015625f));
}

TEST(Curve, HoldsTheEndValuesOutsideItsKeysWhateverTheTangents) {
  // The slopes of 10 and -10 would show if the curve ran on past its ends: it would be near 4.99
  // at 0.999.
  const Curve curve({{1, 5, 10, 10}, {2, 7, -10, -10}});
  EXPECT_EQ(curve.Evaluate(-100), 5);
  EXPECT_EQ(curve.Evaluate(0.999f), 5);
  EXPECT_EQ(curve.Evaluate(2.001f), 7);
  EXPECT_EQ(curve.Evaluate(1e9f), 7);
  // NaN compares false with any time, and still has to give a key's value, here the first.
  EXPECT_EQ(curve.Evaluate(std::nanf("")), 5);
}

TEST(Curve, SortsKeysGivenOutOfOrder) {
  const Curve sorted({{0, 1}, {1, 4}, {2, 9}});
  const Curve shuffled({{2, 9}, {0, 1}, {1, 4}});
  ASSERT_EQ(shuffled.Keys().size(), 3u);
  EXPECT_EQ(shuffled.Keys().front().time, 0);
  for (float t : {-1.f, 0.f, 0.3f, 1.f, 1.7f, 2.f, 3.f})
    EXPECT_EQ(shuffled.Evaluate(t), sorted.Evaluate(t)) << t;
}

TEST(Curve, DegenerateCurves) {
  EXPECT_EQ(Curve().Evaluate(3), 0);
  EXPECT_EQ(Curve({{4, 2.5f, 9, 9}}).Evaluate(-1), 2.5f);
  EXPECT_EQ(Curve({{4, 2.5f, 9, 9}}).Evaluate(100), 2.5f);
  // Two keys at one time are a step: the later one holds from that time on.
  const Curve step({{0, 0}, {1, 0}, {1, 5}, {2, 5}});
  // The two keys at 1 must keep the order given. Swapped, the last piece would climb from 0 to 5
  // and give 2.5 at 1.5.
  EXPECT_EQ(step.Evaluate(0.999f), 0);
  EXPECT_EQ(step.Evaluate(1), 5);
  EXPECT_EQ(step.Evaluate(1.5f), 5);
}

// Reads a curve as the field "counts" of a "Stage", which is where the messages get those words.
// The text must be valid JSON. On success error becomes empty.
Curve ReadCurve(const char* text, std::string* error = nullptr) {
  const Json node = Json::parse(text);
  ReadContext context("curves.json");
  Curve curve;
  FieldType<Curve>::Read(ValueReader(context, "Stage", "counts", node), curve);
  if (error) *error = context.Failed() ? context.Error()->message : "";
  return curve;
}

TEST(CurveJson, LongAndShortFormsAgree) {
  // Given latest first and with one tangent left out of each key, so the agreement also needs
  // sorting and a default slope of 0.
  const Curve full = ReadCurve(
      R"({"keys": [{"time": 2, "value": 1, "inTangent": 3}, {"time": 0, "value": 4, "outTangent": -1}]})");
  const Curve brief = ReadCurve("[[0, 4, 0, -1], [2, 1, 3, 0]]");
  ASSERT_EQ(full.Keys().size(), 2u);
  ASSERT_EQ(brief.Keys().size(), 2u);
  for (float t : {0.f, 0.5f, 1.f, 1.5f, 2.f}) EXPECT_EQ(full.Evaluate(t), brief.Evaluate(t)) << t;
  // Tangents left out of the short form are flat.
  const Curve flat = ReadCurve("[[0, 0], [1, 1]]");
  EXPECT_EQ(flat.Keys()[0].outTangent, 0);
  EXPECT_EQ(flat.Keys()[1].inTangent, 0);
  EXPECT_EQ(ReadCurve("7").Evaluate(123), 7);
}

TEST(CurveJson, MalformedCurvesNameTheKey) {
  struct Case {
    const char* text;
    const char* error;
  };
  // The path follows the form written: counts.keys[1] for the object form, counts[1] for the short
  // one.
  const Case cases[] = {
      {R"({"keys": [{"time": 0, "value": 1}, {"time": 1}]})",
       "curves.json: Stage: counts.keys[1].value: missing required field"},
      {R"({"keys": [{"time": 0, "value": 1, "outTanget": 2}]})",
       "curves.json: Stage: counts.keys[0].outTanget: unknown field (did you mean "
       "\"outTangent\"?)"},
      {R"({"key": []})", "curves.json: Stage: counts.keys: missing required field"},
      {"[[0, 1], [1, 2, 3]]",
       "curves.json: Stage: counts[1]: expected a curve key [time, value] or [time, value, "
       "inTangent, outTangent], got [1,2,3]"},
      {R"([[0, "1"]])",
       "curves.json: Stage: counts[0]: expected a curve key [time, value] or [time, value, "
       "inTangent, outTangent], got [0,\"1\"]"},
      {R"("rising")",
       "curves.json: Stage: counts: expected a curve: {\"keys\": [...]}, [[time, value], ...] or a "
       "number, got \"rising\""},
  };
  for (const Case& c : cases) {
    std::string error;
    ReadCurve(c.text, &error);
    EXPECT_EQ(error, c.error) << c.text;
  }
}

}  // namespace
}  // namespace engine
