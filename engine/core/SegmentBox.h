// Whether a straight segment meets an axis-aligned box: the slab test, shared by the stage
// generator (does a dart's flight pass a block or a balloon) and the autoplay bot (is a target in
// sight).
#pragma once

#include <algorithm>
#include <cmath>
#include <utility>

#include <glm/vec3.hpp>

namespace engine {

// True when some point of a..b lies in the box min..max (faces included). A segment of no length
// is the point a.
inline bool SegmentMeetsBox(const glm::vec3& a, const glm::vec3& b, const glm::vec3& min,
                            const glm::vec3& max) {
  float enter = 0, leave = 1;
  const glm::vec3 d = b - a;
  for (int axis = 0; axis < 3; ++axis) {
    if (std::abs(d[axis]) < 1e-9f) {
      if (a[axis] < min[axis] || a[axis] > max[axis]) return false;
      continue;
    }
    float t0 = (min[axis] - a[axis]) / d[axis];
    float t1 = (max[axis] - a[axis]) / d[axis];
    if (t0 > t1) std::swap(t0, t1);
    enter = std::max(enter, t0);
    leave = std::min(leave, t1);
    if (enter > leave) return false;
  }
  return true;
}

}  // namespace engine
