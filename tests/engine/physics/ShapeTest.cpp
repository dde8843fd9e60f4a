/*
 * Checks that collider sizes, offsets and object scale combine into the right physical shape. Each
 * ShapeCase adds a collider to a scaled object, which is dropped on a floor at y = 0; the height
 * at which it comes to rest reveals the shape's real extent. A ray from above then confirms that
 * queries find the same object. The last test changes a collider while its body is already in the
 * world.
 */
#include <gtest/gtest.h>

#include "PhysicsFixture.h"

namespace engine::testing {
namespace {

struct ShapeCase {
  const char* name;
  std::function<void(Object&)> addCollider;
  glm::vec3 scale;
  float restingY;  // the object's height once it rests on a floor at y = 0
};

class ShapeSizes : public PhysicsTest, public ::testing::WithParamInterface<ShapeCase> {};

// Rotation is held so that long shapes rest the way they were dropped.
TEST_P(ShapeSizes, ScaledShapesRestAtTheirScaledSize) {
  const ShapeCase& c = GetParam();
  Floor(0);
  Object& thing = scene.CreateObject("Thing");
  thing.SetLocalPosition({0, 4, 0});
  thing.SetLocalScale(c.scale);
  c.addCollider(thing);
  thing.AddComponent<RigidBody>().SetConstraints(RigidBody::kFreezeRotation);
  Simulate(2.5f);
  EXPECT_NEAR(thing.GetWorldPosition().y, c.restingY, 0.02f);
  const auto hit = world.Raycast({0.01f, 10, 0.01f}, {0, -1, 0}, 20);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->object, &thing);
}

// Spheres stay round by taking the largest scale: 0.5 × 3 = 1.5. A capsule's length of 2 includes
// its caps, so it stands at 1, or at 2 when stretched twofold along its axis.
INSTANTIATE_TEST_SUITE_P(
    Shapes, ShapeSizes,
    ::testing::Values(
        ShapeCase{"Sphere", [](Object& o) { o.AddComponent<SphereCollider>(0.5f); }, glm::vec3(1),
                  0.5f},
        ShapeCase{"SphereTakesTheLargestScale",
                  [](Object& o) { o.AddComponent<SphereCollider>(0.5f); }, glm::vec3(0.5f, 1, 3),
                  1.5f},
        ShapeCase{"SphereCentreIsScaled",
                  [](Object& o) {
                    // Scale applies to the offset too: the sphere's centre is 2 above the object
                    // and its radius is 1, so the object rests at 1 - 2 = -1.
                    o.AddComponent<SphereCollider>(0.5f).SetCenter({0, 1, 0});
                  },
                  glm::vec3(2), -1.0f},
        ShapeCase{"FlattenedBox", [](Object& o) { o.AddComponent<BoxCollider>(glm::vec3(1)); },
                  glm::vec3(1, 0.5f, 1), 0.25f},
        ShapeCase{"ThinBox", [](Object& o) { o.AddComponent<BoxCollider>(glm::vec3(2, 0.04f, 2)); },
                  glm::vec3(1), 0.02f},
        ShapeCase{"UprightCapsule", [](Object& o) { o.AddComponent<CapsuleCollider>(0.25f, 2.0f); },
                  glm::vec3(1), 1.0f},
        ShapeCase{"CapsuleAlongX",
                  [](Object& o) {
                    o.AddComponent<CapsuleCollider>(0.25f, 2.0f, CapsuleCollider::Axis::kX);
                  },
                  glm::vec3(1), 0.25f},
        ShapeCase{"StretchedCapsuleKeepsRoundCaps",
                  [](Object& o) { o.AddComponent<CapsuleCollider>(0.25f, 2.0f); },
                  glm::vec3(1, 2, 1), 2.0f},
        ShapeCase{"WidenedCapsuleAlongZ",
                  [](Object& o) {
                    // Lying along z, the capsule has y as a sideways axis, so that scale widens
                    // its radius: 0.25 × 2 = 0.5.
                    o.AddComponent<CapsuleCollider>(0.25f, 2.0f, CapsuleCollider::Axis::kZ);
                  },
                  glm::vec3(1, 2, 1), 0.5f}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PhysicsTest, ShapeSettingsChangedAtRunTimeTakeEffect) {
  Floor(0);
  Object& ball = Ball("Ball", {0, 0.5f, 0}, 0.5f);
  Simulate(0.5f);
  // The ball now reaches 0.5 into the floor, and contact has to lift it until its centre is at 1.
  ball.GetComponent<SphereCollider>()->SetRadius(1.0f);
  Simulate(1);
  EXPECT_NEAR(ball.GetWorldPosition().y, 1.0f, 0.02f);
  // The sphere's centre still rests at 1, but it now sits 0.5 below the object, which ends up at
  // 1.5.
  ball.GetComponent<SphereCollider>()->SetCenter({0, -0.5f, 0});
  Simulate(1);
  EXPECT_NEAR(ball.GetWorldPosition().y, 1.5f, 0.02f);
}

}  // namespace
}  // namespace engine::testing
