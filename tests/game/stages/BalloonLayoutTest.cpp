// The layout ends whatever it is given: input far beyond what the game plays (sizes that no step
// brings down, thousands of balloons, a balloon of almost no size among large ones) stops at its
// work budget with every balloon at a place in its cube, while a stage as the game makes them is
// settled whole.
#include "game/stages/BalloonLayout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Random.h"

namespace game {
namespace {

constexpr glm::vec3 kCentre{0, 3.5f, 0.5f};
constexpr float kHalf = 1.5f;

// The game's view of its spawn cube: the camera behind and above it, the top band's edge 44.5
// degrees below the horizontal, darts coming down to the floor at 0.
LayoutRules GameRules(float minScale) {
  LayoutRules rules;
  rules.centre = kCentre;
  rules.halfSize = kHalf;
  rules.minScale = minScale;
  rules.sight = LayoutSight{{0, 9, -9}, {0, 0, 1}, 44.5f, 0, 3};
  return rules;
}

struct Drawn {
  int count;
  float scale;
  float radius;
  int darkEvery;  // every n-th balloon is dark (0: none)
};

std::vector<LayoutBalloon> Draw(const std::vector<Drawn>& groups) {
  engine::Random random;
  random.Seed(7);
  std::vector<LayoutBalloon> balloons;
  for (const Drawn& group : groups)
    for (int i = 0; i < group.count; ++i) {
      LayoutBalloon b;
      b.position = kCentre + glm::vec3(random.Range(-kHalf, kHalf), random.Range(-kHalf, kHalf),
                                       random.Range(-kHalf, kHalf));
      b.scale = group.scale;
      b.radius = group.radius;
      b.dark = group.darkEvery > 0 && i % group.darkEvery == group.darkEvery - 1;
      balloons.push_back(b);
    }
  return balloons;
}

bool InCube(const glm::vec3& p) {
  const glm::vec3 d = glm::abs(p - kCentre);
  return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z) && d.x <= kHalf + 1e-3f &&
         d.y <= kHalf + 1e-3f && d.z <= kHalf + 1e-3f;
}

TEST(BalloonLayout, EndsWithEveryBalloonInItsCubeWhateverItIsGiven) {
  struct Case {
    std::string what;
    std::vector<Drawn> groups;
    float minScale;
    // Whether every balloon is settled; false: the work budget stops it; none: either.
    std::optional<bool> settlesAll;
  };
  const Case cases[] = {
      // What the designed curves give at stage 100 and beyond: 22 + 4 + 4 balloons, sizes 1-2.
      {"a late stage of the game", {{22, 2, 0.5f, 0}, {4, 1, 0.5f, 0}, {4, 1, 0.5f, 1}}, 1, true},
      {"sizes no step of 1 brings down", {{12, 1e30f, 0.5f, 4}}, 1e30f, std::nullopt},
      {"a size curve's top held at the edge", {{6, 1e6f, 0.5f, 0}}, 1, std::nullopt},
      {"thousands of balloons", {{4000, 1, 0.5f, 10}}, 1, false},
      {"a balloon of almost no size among large ones",
       {{40, 2, 0.5f, 0}, {1, 1, 1e-12f, 0}},
       1,
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<LayoutBalloon> balloons = Draw(c.groups);
    const std::vector<LayoutBalloon> drawn = balloons;
    const size_t settled = BalloonLayout(GameRules(c.minScale)).Spread(balloons);
    EXPECT_LE(settled, balloons.size());
    if (c.settlesAll) {
      if (*c.settlesAll) {
        EXPECT_EQ(settled, balloons.size());
      } else {
        EXPECT_LT(settled, balloons.size());
      }
    }
    size_t kept = 0;
    for (size_t i = 0; i < balloons.size(); ++i) {
      EXPECT_TRUE(InCube(balloons[i].position)) << "balloon " << i;
      if (balloons[i].position == drawn[i].position && balloons[i].scale == drawn[i].scale) ++kept;
    }
    // The balloons the budget left unsettled keep the place and the size they were drawn with.
    EXPECT_GE(kept, balloons.size() - settled);
  }
}

}  // namespace
}  // namespace game
