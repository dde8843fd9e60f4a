/*
 * Checks which object a ray reports first, and how soon that answer reflects edits to the scene.
 * SetUp lines up three targets along +z, and the table in RaycastCases sends rays at them with
 * different masks, reaches and trigger settings. The remaining tests move, shrink, create or
 * destroy objects and cast again. Expected distances run to the near surface rather than the
 * centre, so a unit box at z = 2 is hit at 1.5.
 */
#include <gtest/gtest.h>

#include "PhysicsFixture.h"

namespace engine::testing {
namespace {

// The layer must lie in 0 to 31, since shifting a 32-bit value by more is undefined.
constexpr uint32_t Bit(int layer) {
  return 1u << layer;
}

// Along +z from the origin: a box on layer 4 at z = 2, a sphere on layer 11 at z = 5 (a trigger
// or not), a box on layer 15 at z = 8.
class RaycastTest : public PhysicsTest {
 protected:
  void SetUp() override {
    near = &scene.CreateObject("Near");
    near->SetLayer(4);
    near->SetLocalPosition({0, 0, 2});
    near->AddComponent<BoxCollider>(glm::vec3(1));
    balloon = &Zone("Balloon", {0, 0, 5}, 0.5f, 11);
    far = &scene.CreateObject("Far");
    far->SetLayer(15);
    far->SetLocalPosition({0, 0, 8});
    far->AddComponent<BoxCollider>(glm::vec3(1));
  }
  Object* near = nullptr;
  Object* balloon = nullptr;
  Object* far = nullptr;
};

struct RayCase {
  const char* name;
  uint32_t mask;
  float maxDistance;
  TriggerQuery triggers;
  const char* expected;  // nullptr: no hit
  float distance;
};

class RaycastCases : public RaycastTest, public ::testing::WithParamInterface<RayCase> {};

TEST_P(RaycastCases, NearestHitAmongMaskedLayersWithinReach) {
  const RayCase c = GetParam();
  Step();
  // The direction has length 2 on purpose: reach and hit distance must still be in world units, so
  // Near is reported at 1.5 and not 0.75.
  const auto hit = world.Raycast({0, 0, 0}, {0, 0, 2}, c.maxDistance, c.mask, c.triggers);
  if (!c.expected) {
    EXPECT_FALSE(hit) << hit->object->GetName();
    return;
  }
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->object->GetName(), c.expected);
  EXPECT_EQ(hit->objectRef.Get(), hit->object);
  EXPECT_EQ(hit->collider->GetObject().GetName(), c.expected);
  EXPECT_NEAR(hit->distance, c.distance, 1e-3f);
  EXPECT_NEAR(hit->point.z, c.distance, 1e-3f);
  EXPECT_NEAR(hit->normal.z, -1.0f, 1e-3f);
}

// TooShort and JustLongEnough bracket the balloon's near surface at 5 - 0.5 = 4.5, with reaches of
// 4.4 and 4.6.
INSTANTIATE_TEST_SUITE_P(
    Rays, RaycastCases,
    ::testing::Values(
        RayCase{"AllLayers", PhysicsWorld::kAllLayers, 30, TriggerQuery::kInclude, "Near", 1.5f},
        RayCase{"AimMask", Bit(11) | Bit(15), 30, TriggerQuery::kInclude, "Balloon", 4.5f},
        RayCase{"ObstaclesOnly", Bit(15), 30, TriggerQuery::kInclude, "Far", 7.5f},
        RayCase{"TriggersIgnored", Bit(11) | Bit(15), 30, TriggerQuery::kIgnore, "Far", 7.5f},
        RayCase{"TooShort", Bit(11) | Bit(15), 4.4f, TriggerQuery::kInclude, nullptr, 0},
        RayCase{"JustLongEnough", Bit(11) | Bit(15), 4.6f, TriggerQuery::kInclude, "Balloon", 4.5f},
        RayCase{"NothingOnMask", Bit(3), 30, TriggerQuery::kInclude, nullptr, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RaycastTest, SeesChangesMadeSinceTheLastStep) {
  Step();
  // No step runs between these edits and the cast, so the query itself has to take up the new
  // transforms. Far's near face is now at 6 - 0.5 = 5.5.
  far->SetWorldPosition({0, 0, 6});
  balloon->SetLocalScale(glm::vec3(0));  // scaled away: no longer hit
  auto hit = world.Raycast({0, 0, 0}, {0, 0, 1}, 30, Bit(11) | Bit(15));
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->object, far);
  EXPECT_NEAR(hit->distance, 5.5f, 1e-3f);

  Object& fresh = scene.CreateObject("Fresh");  // created after the step
  fresh.SetLayer(15);
  fresh.SetLocalPosition({0, 0, 4});
  fresh.AddComponent<SphereCollider>(0.5f);
  // Fresh's surface at 3.5 lies in front of Far's at 5.5, so a stale world would answer Far.
  hit = world.Raycast({0, 0, 0}, {0, 0, 1}, 30, Bit(15));
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->object, &fresh);

  scene.Destroy(fresh);
  hit = world.Raycast({0, 0, 0}, {0, 0, 1}, 30, Bit(15));
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->object, far);
}

TEST_F(RaycastTest, HitsFollowMovingBodies) {
  world.SetGravity({0, 0, 0});
  Object& ball = Ball("Ball", {3, 0, 3.5f}, 0.25f, 15);
  ball.GetComponent<RigidBody>()->SetVelocity({-3, 0, 0});
  // Sixty steps at -3 m/s carry the ball from x = 3 to x = 0; its surface is then at 3.5 - 0.25 =
  // 3.25, ahead of Far.
  Simulate(1);  // now in the ray's path
  const auto hit = world.Raycast({0, 0, 0}, {0, 0, 1}, 30, Bit(15));
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->object, &ball);
  EXPECT_NEAR(hit->distance, 3.25f, 0.01f);
}

TEST_F(RaycastTest, DegenerateRaysHitNothing) {
  Step();
  EXPECT_FALSE(world.Raycast({0, 0, 0}, {0, 0, 0}, 30));
  EXPECT_FALSE(world.Raycast({0, 0, 0}, {0, 0, 1}, 0));
  EXPECT_FALSE(world.Raycast({0, 0, 0}, {0, 0, 1}, -5));
  // An infinite reach is valid, unlike a zero or negative one.
  const auto endless =
      world.Raycast({0, 0, 0}, {0, 0, 1}, std::numeric_limits<float>::infinity(), Bit(15));
  ASSERT_TRUE(endless);
  EXPECT_EQ(endless->object, far);
}

}  // namespace
}  // namespace engine::testing
