#include <gtest/gtest.h>

#include "PhysicsFixture.h"

namespace engine::testing {
namespace {

constexpr int kBalloonLayer = 11;

// A dart: a small trigger sphere on a dynamic body, thrown with a velocity change.
class ContinuousTest : public PhysicsTest {
 protected:
  Object& Dart(const glm::vec3& position, bool continuous) {
    Object& dart = scene.CreateObject("Dart");
    dart.SetLocalPosition(position);
    dart.AddComponent<SphereCollider>(0.05f).SetTrigger(true);
    auto& body = dart.AddComponent<RigidBody>();
    body.SetUseGravity(false);
    body.SetContinuous(continuous);
    Record(dart);
    return dart;
  }

  Object& Balloon(const std::string& name, const glm::vec3& position, float radius, bool solid) {
    Object& balloon = scene.CreateObject(name);
    balloon.SetLayer(kBalloonLayer);
    balloon.SetLocalPosition(position);
    balloon.AddComponent<SphereCollider>(radius).SetTrigger(!solid);
    if (solid) balloon.AddComponent<RigidBody>().SetUseGravity(false);  // a free balloon
    Record(balloon);
    return balloon;
  }
};

struct TunnelCase {
  const char* name;
  float speed;
  bool continuous;
  bool solidBalloon;
  size_t enters;
};

class ContinuousTunnel : public ContinuousTest, public ::testing::WithParamInterface<TunnelCase> {};

// The dart's positions after each step (x = -2 + speed / 60 × k) all stay clear of the balloon
// (surfaces meet within 0.3 of x = 0.5): only a sweep sees it pass.
TEST_P(ContinuousTunnel, FastDartMeetsTheBalloonItJumpsOver) {
  const TunnelCase c = GetParam();
  Object& balloon = Balloon("Balloon", {0.5f, 0, 0}, 0.25f, c.solidBalloon);
  Object& dart = Dart({-2, 0, 0}, c.continuous);
  dart.GetComponent<RigidBody>()->AddForce({c.speed, 0, 0}, ForceMode::kVelocityChange);
  Step(10);
  ASSERT_GT(dart.GetWorldPosition().x, 2.0f);
  EXPECT_NEAR(dart.GetComponent<RigidBody>()->GetVelocity().x, c.speed, 1e-3f);  // not slowed
  const auto balloonEvents = EventsOf("Balloon");
  ASSERT_EQ(balloonEvents.size(), c.enters);
  ASSERT_EQ(EventsOf("Dart").size(), c.enters);
  if (c.enters == 0) return;
  EXPECT_EQ(balloonEvents[0].kind, "trigger");
  EXPECT_EQ(balloonEvents[0].other, "Dart");
  EXPECT_EQ(EventsOf("Dart")[0].otherLayer, kBalloonLayer);
  EXPECT_NEAR(EventsOf("Dart")[0].point.x, 0.25f, 0.06f);  // where the dart met the balloon
  EXPECT_NEAR(EventsOf("Dart")[0].normal.x, -1.0f, 0.05f);
  EXPECT_EQ(balloon.GetWorldPosition().x, 0.5f);  // a trigger dart pushes nothing
}

INSTANTIATE_TEST_SUITE_P(
    Speeds, ContinuousTunnel,
    ::testing::Values(TunnelCase{"At60TriggerBalloon", 60, true, false, 1},
                      TunnelCase{"At120TriggerBalloon", 120, true, false, 1},
                      TunnelCase{"At60SolidBalloon", 60, true, true, 1},
                      TunnelCase{"At120SolidBalloon", 120, true, true, 1},
                      TunnelCase{"At60WithoutSweepMisses", 60, false, false, 0},
                      TunnelCase{"At120WithoutSweepMisses", 120, false, true, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ContinuousTest, SweptContactsArriveInOrderAlongThePath) {
  world.SetGravity({0, 0, 0});
  for (int i = 0; i < 3; ++i)
    Balloon("B" + std::to_string(i), {1.4f - 0.5f * i, 0, 0}, 0.2f, false);
  Object& dart = Dart({-2, 0, 0}, true);
  dart.GetComponent<RigidBody>()->AddForce({120, 0, 0}, ForceMode::kVelocityChange);
  Step();  // to x = 0, clear of all three
  ASSERT_TRUE(log.empty());
  Step();  // to x = 2, through all three in one step
  const auto dartEvents = EventsOf("Dart");
  ASSERT_EQ(dartEvents.size(), 3u);
  EXPECT_EQ(dartEvents[0].other, "B2");
  EXPECT_EQ(dartEvents[1].other, "B1");
  EXPECT_EQ(dartEvents[2].other, "B0");
  Step(5);
  EXPECT_EQ(EventsOf("Dart").size(), 3u);
}

TEST_F(ContinuousTest, FallingDartTipMeetsTheFloorAndAnObstacleOnTheWay) {
  // A dart thrown down hard: its trigger tip must notice the static floor even though one step
  // carries it from above the surface to below it.
  Object& floor = Floor(0, 10);
  Record(floor);
  Object& dart = Dart({0, 2, 0}, true);
  Object& tip = scene.CreateObject("Tip", &dart);
  tip.SetLocalPosition({0, -0.1f, 0});
  tip.AddComponent<SphereCollider>(0.02f).SetTrigger(true);
  Record(tip);
  auto& body = *dart.GetComponent<RigidBody>();
  body.SetUseGravity(true);
  body.AddForce({0, -80, 0}, ForceMode::kVelocityChange);
  bool stopped = false;
  tip.GetComponent<ContactRecorder>()->onEnter = [&](const Contact& c) {
    if (c.otherLayer != 10) return;
    body.SetConstraints(RigidBody::kFreezeAll);  // what the dart does when it lands
    stopped = true;
  };
  Step(3);
  ASSERT_TRUE(stopped);
  const auto tipEvents = EventsOf("Tip");
  ASSERT_EQ(tipEvents.size(), 1u);
  EXPECT_EQ(tipEvents[0].other, "Floor");
  EXPECT_NEAR(tipEvents[0].point.y, 0.0f, 0.05f);
  const float y = dart.GetWorldPosition().y;
  Step(10);
  EXPECT_EQ(dart.GetWorldPosition().y, y);  // frozen where it landed
  EXPECT_EQ(EventsOf("Tip").size(), 1u);
}

}  // namespace
}  // namespace engine::testing
