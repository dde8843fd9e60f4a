/*
 * Runs a table of segments against one axis-aligned box and compares each answer with the expected
 * flag, asking twice per segment with its ends swapped. The cases include ends inside and outside,
 * contact with a face, zero-length segments and one parallel to an axis.
 */
#include "engine/core/SegmentBox.h"

#include <gtest/gtest.h>

namespace {

struct SegmentCase {
  const char* name;
  glm::vec3 a, b;
  bool meets;
};

// The unit box -1..1 on every axis.
const SegmentCase kCases[] = {
    {"through the middle", {-2, 0, 0}, {2, 0, 0}, true},
    {"ends inside", {-2, 0, 0}, {0, 0, 0}, true},
    {"wholly inside", {-0.5f, 0, 0}, {0.5f, 0, 0}, true},
    {"stops short", {-3, 0, 0}, {-1.5f, 0, 0}, false},
    {"passes beside", {-2, 1.5f, 0}, {2, 1.5f, 0}, false},
    {"touches a face", {-2, 1, 0}, {2, 1, 0}, true},
    {"crosses a corner diagonally", {-2, 0, -2}, {0, 0, 0.5f}, true},
    {"misses a corner diagonally", {1.5f, 0, -2}, {2.5f, 0, 0}, false},
    {"a point inside", {0.2f, 0.2f, 0.2f}, {0.2f, 0.2f, 0.2f}, true},
    {"a point outside", {0, 0, 1.2f}, {0, 0, 1.2f}, false},
    {"parallel to an axis outside its slab", {0, 2, -3}, {0, 2, 3}, false},
};

TEST(SegmentBox, MeetsTheBoxExactlyWhenSomePointOfTheSegmentLiesInIt) {
  for (const SegmentCase& c : kCases) {
    // Names the row in a failure, since the same two checks serve the whole table.
    SCOPED_TRACE(c.name);
    EXPECT_EQ(engine::SegmentMeetsBox(c.a, c.b, {-1, -1, -1}, {1, 1, 1}), c.meets);
    // Either direction along the segment gives the same answer.
    EXPECT_EQ(engine::SegmentMeetsBox(c.b, c.a, {-1, -1, -1}, {1, 1, 1}), c.meets);
  }
}

}  // namespace
