// A designer curve: key frames with tangents, evaluated by cubic Hermite interpolation and held
// flat beyond its first and last keys (balloon counts per stage, speeds over time).
#pragma once

#include <vector>

namespace engine {

struct CurveKey {
  float time = 0;
  float value = 0;
  // Slopes (value per unit of time) arriving at and leaving the key; 0 is flat.
  float inTangent = 0;
  float outTangent = 0;
};

// In a file (see FieldReader): {"keys": [{"time": 0, "value": 1, "inTangent": 0, "outTangent": 0}]}
// with both tangents optional, or the short form [[time, value], ...] /
// [[time, value, inTangent, outTangent], ...]; tangents left out are 0 (flat), not derived from
// the neighbours, so that a key's slope is always what the file says. A bare number is a
// constant curve.
class Curve {
 public:
  Curve() = default;
  // Sorts the keys by time; keys sharing a time keep their order (see Evaluate).
  explicit Curve(std::vector<CurveKey> keys);
  static Curve Constant(float value) { return Curve({CurveKey{0, value, 0, 0}}); }

  // No keys: 0. One key: its value. Before the first key: the first value; after the last: the
  // last value. Between two keys: the Hermite spline through both, its tangents scaled by the
  // interval. Two keys at the same time make a step: the later one holds from that time on.
  float Evaluate(float time) const;

  const std::vector<CurveKey>& Keys() const { return keys_; }
  bool Empty() const { return keys_.empty(); }

 private:
  std::vector<CurveKey> keys_;
};

}  // namespace engine
