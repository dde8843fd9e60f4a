/*
 * Checks that a rigid body and its object's transform stay in agreement as physics runs. A typical
 * test places objects through the fixture, changes the body or the transform, advances the world
 * and then reads positions, velocities, events or ray hits back. The expected numbers rest on
 * steps of 1/60 s: Step counts steps, while Simulate counts seconds. Tolerances are tight where a
 * value follows from arithmetic and looser where contacts settle. Pushes and frozen axes run as
 * parameter tables, and the later tests change the set of bodies or the hierarchy between steps.
 */
#include <gtest/gtest.h>

#include "PhysicsFixture.h"

namespace engine::testing {
namespace {

using RigidBodyTest = PhysicsTest;

TEST_F(RigidBodyTest, FallingSphereComesToRestOnTheFloor) {
  Floor(0);
  Object& ball = Ball("Ball", {0, 3, 0}, 0.5f);
  auto& body = *ball.GetComponent<RigidBody>();
  Step(10);
  EXPECT_LT(ball.GetWorldPosition().y, 3.0f);  // the object follows the body
  Simulate(3);
  // The floor surface is at 0 and the radius is 0.5, so the centre settles at 0.5.
  EXPECT_NEAR(ball.GetWorldPosition().y, 0.5f, 0.02f);
  EXPECT_NEAR(ball.GetWorldPosition().x, 0.0f, 1e-3f);
  EXPECT_NEAR(glm::length(body.GetVelocity()), 0.0f, 0.05f);
}

TEST_F(RigidBodyTest, GravityIsASetting) {
  Object& ball = Ball("Ball", {0, 0, 0});
  world.SetGravity({0, 0, 0});
  Simulate(1);
  // With no gravity nothing may move the ball, so the comparison is exact. The same world then
  // gets a sideways gravity, which shows that a change reaches a body already in it: 2 m/s² for 1
  // s gives 2 m/s.
  EXPECT_EQ(ball.GetWorldPosition(), glm::vec3(0));
  world.SetGravity({2, 0, 0});
  Simulate(1);
  EXPECT_NEAR(ball.GetComponent<RigidBody>()->GetVelocity().x, 2.0f, 0.05f);
  EXPECT_EQ(world.GetGravity(), glm::vec3(2, 0, 0));
}

TEST_F(RigidBodyTest, DragRemovesThatFractionOfVelocityPerSecond) {
  world.SetGravity({0, 0, 0});
  auto& body = *Ball("Ball", {0, 0, 0}).GetComponent<RigidBody>();
  body.SetDrag(0.5f);
  body.SetVelocity({4, 0, 0});
  Simulate(1);
  // Half of 4 m/s is gone after one second, leaving 2. Exponential damping with a rate of 0.5
  // would leave about 2.43 and fail here.
  EXPECT_NEAR(body.GetVelocity().x, 2.0f, 0.05f);
}

struct ImpulseCase {
  float mass;
  ForceMode mode;
  float expectedSpeed;  // for a push of 3 along z
};

class RigidBodyPush : public PhysicsTest, public ::testing::WithParamInterface<ImpulseCase> {};

// kVelocityChange ignores mass, so the push of 3 gives speed 3 at masses 0.1, 1 and 50. kImpulse
// divides by mass: 3 / 0.5 = 6 and 3 / 3 = 1.
TEST_P(RigidBodyPush, AtOnceModesChangeVelocityByMassRule) {
  const ImpulseCase c = GetParam();
  world.SetGravity({0, 0, 0});
  Object& ball = Ball("Ball", {0, 0, 0});
  auto& body = *ball.GetComponent<RigidBody>();
  body.SetMass(c.mass);
  body.AddForce({0, 0, 3}, c.mode);
  EXPECT_NEAR(body.GetVelocity().z, c.expectedSpeed, 1e-5f);  // at once, before any step
  // Sixty steps make one second, so without gravity the distance covered equals the speed.
  Step(60);
  EXPECT_NEAR(ball.GetWorldPosition().z, c.expectedSpeed, 1e-3f);
}

INSTANTIATE_TEST_SUITE_P(Masses, RigidBodyPush,
                         ::testing::Values(ImpulseCase{0.1f, ForceMode::kVelocityChange, 3},
                                           ImpulseCase{1, ForceMode::kVelocityChange, 3},
                                           ImpulseCase{50, ForceMode::kVelocityChange, 3},
                                           ImpulseCase{0.5f, ForceMode::kImpulse, 6},
                                           ImpulseCase{3, ForceMode::kImpulse, 1}));

TEST_F(RigidBodyTest, ContinuousForceActsOverTheStepsItIsApplied) {
  world.SetGravity({0, 0, 0});
  auto& body = *Ball("Ball", {0, 0, 0}).GetComponent<RigidBody>();
  body.SetMass(2);
  for (int i = 0; i < 60; ++i) {
    // The force has to be added again before each step: 4 / 2 = 2 m/s², and 60 steps of 1/60 s
    // bring the speed to 2 m/s.
    body.AddForce({4, 0, 0}, ForceMode::kForce);  // 2 m/s² for one second
    Step();
  }
  EXPECT_NEAR(body.GetVelocity().x, 2.0f, 1e-3f);
  Step(10);  // forces do not linger after the step they were added for
  EXPECT_NEAR(body.GetVelocity().x, 2.0f, 1e-3f);
}

struct FreezeCase {
  const char* name;
  uint32_t constraints;
  glm::vec3 velocity;
  glm::vec3 angularVelocity;
  glm::vec3 heldPosition;  // components that must stay at 0 are 1
  bool rotationHeld;
};

class RigidBodyFreeze : public PhysicsTest, public ::testing::WithParamInterface<FreezeCase> {};

// Gravity stays on here, which is why y is expected to change in cases that start with no vertical
// velocity.
TEST_P(RigidBodyFreeze, FrozenAxesHold) {
  const FreezeCase c = GetParam();
  Object& ball = Ball("Ball", {0, 0, 0});
  auto& body = *ball.GetComponent<RigidBody>();
  body.SetVelocity(c.velocity);
  body.SetAngularVelocity(c.angularVelocity);
  // The constraints come after the velocities, so freezing must also stop motion the body already
  // has, such as the 5 m/s upwards in AllFrozen.
  body.SetConstraints(c.constraints);
  Simulate(1);
  const glm::vec3 p = ball.GetWorldPosition();
  for (int axis = 0; axis < 3; ++axis) {
    if (c.heldPosition[axis] != 0) {
      // A frozen axis may not drift at all, hence the exact comparison.
      EXPECT_EQ(p[axis], 0.0f) << "axis " << axis;
    } else {
      EXPECT_NE(p[axis], 0.0f) << "axis " << axis;
    }
  }
  // A quaternion and its negative are the same rotation, so the sign of w is dropped. Its size is
  // the cosine of half the angle: 2 rad/s for one second gives about cos(1) = 0.54, well under the
  // 0.999 limit.
  const float w = std::abs(ball.GetWorldRotation().w);  // 1 when not turned at all
  if (c.rotationHeld) {
    EXPECT_GT(w, 1 - 1e-6f);
  } else {
    EXPECT_LT(w, 0.999f);
  }
}

// SlidesOnlyAlongZ expects no turning although rotation is not frozen: it starts without spin and
// nothing touches it. The lambda turns each label into part of the test name, so labels must be
// unique and hold no spaces.
INSTANTIATE_TEST_SUITE_P(
    Constraints, RigidBodyFreeze,
    ::testing::Values(
        FreezeCase{"FallsFreely", RigidBody::kFreezeNone, {1, 0, 1}, {0, 2, 0}, {0, 0, 0}, false},
        FreezeCase{"HeldUp", RigidBody::kFreezePositionY, {1, 0, 1}, {0, 2, 0}, {0, 1, 0}, false},
        FreezeCase{"SlidesOnlyAlongZ",
                   RigidBody::kFreezePositionX | RigidBody::kFreezePositionY,
                   {1, 0, 1},
                   {0, 0, 0},
                   {1, 1, 0},
                   true},
        FreezeCase{
            "RotationFrozen", RigidBody::kFreezeRotation, {1, 0, 1}, {3, 2, 1}, {0, 0, 0}, true},
        FreezeCase{"AllFrozen", RigidBody::kFreezeAll, {1, 5, 1}, {3, 2, 1}, {1, 1, 1}, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RigidBodyTest, SettingTheTransformTeleportsADynamicBody) {
  world.SetGravity({0, 0, 0});
  Object& ball = Ball("Ball", {0, 0, 0});
  auto& body = *ball.GetComponent<RigidBody>();
  body.SetVelocity({0, 0, 6});
  Step();
  ball.SetWorldPosition({5, 5, 5});
  Step();
  EXPECT_NEAR(ball.GetWorldPosition().x, 5.0f, 1e-5f);
  // One step at 6 m/s adds 6 / 60 = 0.1 to the new z of 5.
  EXPECT_NEAR(ball.GetWorldPosition().z, 5.1f, 1e-4f);  // velocity survives the teleport
}

TEST_F(RigidBodyTest, KinematicBodyFollowsItsTransformAndPushesDynamicOnes) {
  world.SetGravity({0, 0, 0});
  Object& pusher = scene.CreateObject("Pusher");
  pusher.SetLocalPosition({-2, 0, 0});
  pusher.AddComponent<BoxCollider>(glm::vec3(1));
  auto& kinematic = pusher.AddComponent<RigidBody>();
  kinematic.SetKinematic(true);
  Object& ball = Ball("Ball", {0, 0, 0}, 0.5f, 0, false);
  Record(pusher);
  Record(ball);
  for (int i = 0; i < 60; ++i) {
    // The box reaches half a unit from its centre and the ball has radius 0.5, so they meet when
    // the pusher's centre gets to -1, at i = 20. The remaining steps carry the ball along.
    pusher.SetWorldPosition({-2 + i * 0.05f, 0, 0});  // 3 m/s to the right
    Step();
    EXPECT_NEAR(pusher.GetWorldPosition().x, -2 + i * 0.05f, 1e-6f);  // never moved by physics
  }
  EXPECT_GT(ball.GetWorldPosition().x, 0.3f);
  EXPECT_GT(ball.GetComponent<RigidBody>()->GetVelocity().x, 1.0f);
  const auto ballEvents = EventsOf("Ball");
  ASSERT_FALSE(ballEvents.empty());
  EXPECT_EQ(ballEvents[0].kind, "collision");
  EXPECT_EQ(ballEvents[0].other, "Pusher");
  // The value is the ball's own velocity minus the pusher's, so a pusher moving towards +x gives a
  // negative x.
  EXPECT_LT(ballEvents[0].relativeVelocity.x, -1.0f);  // the pusher came at it
  EXPECT_NEAR(ballEvents[0].normal.x, 1.0f, 0.05f);    // pushed away from the pusher
  const auto pusherEvents = EventsOf("Pusher");
  ASSERT_FALSE(pusherEvents.empty());
  EXPECT_EQ(pusherEvents[0].other, "Ball");
}

TEST_F(RigidBodyTest, SleepingIsASetting) {
  Floor(0);
  // Both balls start on the floor and 6 apart, so they can come to rest without touching each
  // other.
  auto& sleeper = *Ball("Sleeper", {-3, 0.5f, 0}).GetComponent<RigidBody>();
  auto& awake = *Ball("Awake", {3, 0.5f, 0}).GetComponent<RigidBody>();
  awake.SetSleepingAllowed(false);
  Simulate(4);
  EXPECT_TRUE(sleeper.IsSleeping());
  EXPECT_FALSE(awake.IsSleeping());
  sleeper.WakeUp();
  EXPECT_FALSE(sleeper.IsSleeping());
  awake.Sleep();  // not allowed to sleep
  EXPECT_FALSE(awake.IsSleeping());
  // Allowing sleep again is not enough by itself to test the manual call, so Sleep is repeated and
  // must now take effect.
  awake.SetSleepingAllowed(true);
  awake.Sleep();
  EXPECT_TRUE(awake.IsSleeping());
}

TEST_F(RigidBodyTest, RemovingTheBodyLeavesAStaticColliderThatFollowsTheTransform) {
  Object& crate = scene.CreateObject("Crate");
  crate.SetLocalPosition({0, 5, 0});
  crate.AddComponent<BoxCollider>(glm::vec3(1));
  auto& body = crate.AddComponent<RigidBody>();
  Step(10);
  const float y = crate.GetWorldPosition().y;
  ASSERT_LT(y, 5.0f);
  scene.Destroy(body);
  Step(30);
  EXPECT_EQ(crate.GetWorldPosition().y, y);  // no longer falls
  // The collider is still in the world, as the ray below shows, but a static one does not count as
  // a body.
  EXPECT_EQ(world.BodyCount(), 0u);
  auto hit = world.Raycast({0, 20, 0}, {0, -1, 0}, 50);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->object, &crate);
  EXPECT_NEAR(hit->point.y, y + 0.5f, 1e-3f);
  crate.SetWorldPosition({0, 2, 0});
  Step();
  hit = world.Raycast({0, 20, 0}, {0, -1, 0}, 50);
  ASSERT_TRUE(hit);
  // The ray meets the top face: centre 2 plus half the box height, 0.5. The ball then rests one
  // radius higher, at 3.0.
  EXPECT_NEAR(hit->point.y, 2.5f, 1e-3f);
  // A ball dropped on it now lands on the static crate.
  Object& ball = Ball("Ball", {0, 5, 0}, 0.5f);
  Simulate(3);
  EXPECT_NEAR(ball.GetWorldPosition().y, 3.0f, 0.02f);
}

TEST_F(RigidBodyTest, RemovingAParentBodyHandsChildCollidersToTheNextBodyUp) {
  Floor(0);
  Object& carrier = scene.CreateObject("Carrier");
  carrier.SetLocalPosition({0, 4, 0});
  carrier.AddComponent<SphereCollider>(0.5f);
  carrier.AddComponent<RigidBody>();
  Object& rider = scene.CreateObject("Rider", &carrier);
  rider.SetLocalPosition({0, 1.2f, 0});
  rider.AddComponent<SphereCollider>(0.5f);
  auto& riderBody = rider.AddComponent<RigidBody>();
  riderBody.SetUseGravity(false);
  // Kinematic and without gravity, the rider's body holds its own place until it is destroyed. The
  // step that follows lets the world see the two bodies apart first.
  riderBody.SetKinematic(true);
  Step();
  scene.Destroy(riderBody);  // the rider's collider now moves with the carrier
  Simulate(3);
  EXPECT_NEAR(carrier.GetWorldPosition().y, 0.5f, 0.03f);
  // The rider keeps its local offset: 0.5 + 1.2 = 1.7. It sits straight above the carrier, so the
  // pair stays balanced.
  EXPECT_NEAR(rider.GetWorldPosition().y, 1.7f, 0.05f);
  EXPECT_EQ(world.BodyCount(), 1u);
  EXPECT_EQ(rider.GetComponent<SphereCollider>()->GetAttachedBody(),
            carrier.GetComponent<RigidBody>());
}

// The world keeps which body each collider moves with from step to step; re-parenting a collider
// onto a body, off it again, or giving its parent a body later must each be seen at the next step.
TEST_F(RigidBodyTest, AColliderMovesWithTheBodyItsPlaceInTheHierarchyGivesIt) {
  Floor(0);
  Object& carrier = Ball("Carrier", {0, 0.5f, 0});
  Object& plank = scene.CreateObject("Plank");
  plank.SetLocalPosition({5, 3, 0});
  plank.AddComponent<BoxCollider>(glm::vec3(2, 0.2f, 2));
  Simulate(1);  // the carrier rests on the floor, the plank is static

  // Under the carrier, the plank is part of it: the two rest on the plank.
  plank.SetParent(&carrier, false);
  plank.SetLocalPosition({0, -1, 0});
  // Raised before the next step, because at the old height of 0.5 the plank would lie at -0.5,
  // inside the floor.
  carrier.SetWorldPosition({0, 3, 0});
  Simulate(3);
  // The plank's centre is 1 below the carrier and its half thickness is 0.1, so the carrier stops
  // at 1.1.
  EXPECT_NEAR(carrier.GetWorldPosition().y, 1.1f, 0.03f);

  // Off it again, the plank is a static slab the carrier drops onto.
  plank.SetParent(nullptr);
  Simulate(3);
  EXPECT_NEAR(plank.GetWorldPosition().y, 0.1f, 0.03f);
  // The plank stays where it lay, with its top at 0.2, and the ball's radius of 0.5 puts the
  // carrier at 0.7.
  EXPECT_NEAR(carrier.GetWorldPosition().y, 0.7f, 0.03f);

  // A body given to a static collider's parent takes the collider with it.
  Object& frame = scene.CreateObject("Frame");
  frame.SetLocalPosition({-5, 3, 0});
  Object& slab = scene.CreateObject("Slab", &frame);
  slab.SetLocalPosition({0, -1, 0});
  slab.AddComponent<BoxCollider>(glm::vec3(2, 0.2f, 2));
  Simulate(1);
  EXPECT_NEAR(slab.GetWorldPosition().y, 2.0f, 1e-4f);  // static: holds in the air
  frame.AddComponent<SphereCollider>(0.5f);
  frame.AddComponent<RigidBody>();
  Simulate(3);
  EXPECT_NEAR(slab.GetWorldPosition().y, 0.1f, 0.03f);
  // The slab's underside is 1.1 below the frame, while the frame's own sphere reaches down just
  // 0.5, so the slab carries the weight.
  EXPECT_NEAR(frame.GetWorldPosition().y, 1.1f, 0.03f);
}

TEST_F(RigidBodyTest, DeactivatedBodyLeavesTheWorldAndComesBack) {
  Floor(0);
  Object& ball = Ball("Ball", {0, 0.5f, 0});
  Record(ball);
  Step(5);
  // Five steps of lasting contact give a single event, so the second one counted below can come
  // from the return alone.
  ASSERT_EQ(EventsOf("Ball").size(), 1u);
  const float y = ball.GetWorldPosition().y;
  ball.SetActive(false);
  // The ray reaches down to -5, past the floor, so the mask has to leave the floor out for a miss
  // to mean that the ball is gone.
  EXPECT_FALSE(world.Raycast({0, 5, 0}, {0, -1, 0}, 10, 1u << 0));  // gone at once
  Step(5);
  EXPECT_EQ(world.BodyCount(), 0u);
  EXPECT_EQ(ball.GetWorldPosition().y, y);
  ball.SetActive(true);
  Step(5);
  EXPECT_EQ(EventsOf("Ball").size(), 2u);  // a fresh contact on return
  EXPECT_TRUE(world.Raycast({0, 5, 0}, {0, -1, 0}, 10, 1u << 0));
}

TEST_F(RigidBodyTest, DisabledBodyKeepsItsVelocityForWhenItReturns) {
  world.SetGravity({0, 0, 0});
  auto& body = *Ball("Ball", {0, 0, 0}).GetComponent<RigidBody>();
  body.SetVelocity({0, 2, 0});
  body.SetEnabled(false);
  EXPECT_EQ(body.GetVelocity(), glm::vec3(0, 2, 0));
  // A push made while the body is disabled is not lost: it adds 1 to x, and the stored 2 along y
  // stays.
  body.AddForce({1, 0, 0}, ForceMode::kVelocityChange);
  body.SetEnabled(true);
  Step();
  EXPECT_NEAR(body.GetVelocity().x, 1.0f, 1e-5f);
  EXPECT_NEAR(body.GetVelocity().y, 2.0f, 1e-5f);
}

}  // namespace
}  // namespace engine::testing
