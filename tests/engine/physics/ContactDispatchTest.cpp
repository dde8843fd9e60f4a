// When and in what order contact hooks run: after the step that found the contacts, with the
// world no longer stepping (a hook's changes are seen by its own ray casts), before the next step
// of the same frame, and in the order of the pairs' ids rather than the order the simulation
// happened to find them in.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "PhysicsFixture.h"

namespace engine::testing {
namespace {

using ContactDispatch = PhysicsTest;

// What one hook does to the world when the zone first meets the visitor, and what a ray cast
// straight down through x = 3 (from inside the same hook) must then find.
struct HookCase {
  const char* name;
  std::function<void(Scene&, const Contact&)> change;
  std::optional<std::string> seen;  // the object the ray meets, or none
};

TEST_F(ContactDispatch, AHookThatCreatesOrDestroysSeesTheWorldAsItLeftIt) {
  const HookCase cases[] = {
      {"creates a static box",
       [](Scene& scene, const Contact&) {
         Object& box = scene.CreateObject("NewBox");
         box.SetLocalPosition({3, 0, 0});
         box.AddComponent<BoxCollider>(glm::vec3(1));
       },
       "NewBox"},
      {"creates a body",
       [](Scene& scene, const Contact&) {
         Object& ball = scene.CreateObject("NewBall");
         ball.SetLocalPosition({3, 0, 0});
         ball.AddComponent<SphereCollider>(0.5f);
         ball.AddComponent<RigidBody>().SetUseGravity(false);
       },
       "NewBall"},
      {"moves a static box under the ray",
       [](Scene& scene, const Contact&) {
         scene.Find("OldBox")->SetLocalPosition({3, 0, 0});
       },
       "OldBox"},
      {"destroys the box under the ray",
       [](Scene& scene, const Contact&) {
         scene.Find("OldBox")->SetLocalPosition({3, 0, 0});
         scene.GetSystem<PhysicsWorld>()->SyncTransforms();
         scene.Destroy(*scene.Find("OldBox"));
       },
       std::nullopt},
      {"destroys the visitor's body",
       [](Scene& scene, const Contact& c) {
         c.other->SetLocalPosition({3, 0, 0});
         scene.Destroy(*c.other->GetComponent<RigidBody>());
         scene.Destroy(*c.other->GetComponent<SphereCollider>());
       },
       std::nullopt},
  };
  for (const HookCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<ContactEvent> events;
    std::vector<std::string> seen;
    {
      Scene scene;
      PhysicsWorld& world = PhysicsWorld::Of(scene);
      world.SetGravity({0, 0, 0});
      Object& zone = scene.CreateObject("Zone");
      zone.AddComponent<SphereCollider>(1.0f).SetTrigger(true);
      Object& old = scene.CreateObject("OldBox");
      old.SetLocalPosition({-3, 0, 0});
      old.AddComponent<BoxCollider>(glm::vec3(1));
      Object& visitor = scene.CreateObject("Visitor");
      visitor.SetLocalPosition({0.5f, 0, 0});
      visitor.AddComponent<SphereCollider>(0.2f);
      visitor.AddComponent<RigidBody>().SetUseGravity(false);
      zone.AddComponent<ContactRecorder>(events).onEnter = [&](const Contact& contact) {
        c.change(scene, contact);
        const auto hit = world.Raycast({3, 5, 0}, {0, -1, 0}, 10);
        seen.push_back(hit ? hit->object->GetName() : "nothing");
      };
      scene.Frame(kFrame);
      scene.Frame(kFrame);
      // The change stands after the frame too: the next step simulates it.
      const auto after = world.Raycast({3, 5, 0}, {0, -1, 0}, 10);
      EXPECT_EQ(after ? after->object->GetName() : "nothing", c.seen.value_or("nothing"));
    }
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0], c.seen.value_or("nothing"));
  }
}

// Four zones created in an order unlike where they stand, and a visitor that appears among them
// all in one step: every zone and the visitor hear of each pair in the order the colliders
// joined the world (the pair of the earliest first, the earlier collider of a pair first),
// whatever order the simulation found the pairs in.
TEST_F(ContactDispatch, TheNewPairsOfAStepArriveInTheOrderTheirCollidersJoined) {
  struct OrderCase {
    const char* name;
    bool visitorFirst;  // the visitor joins the world before the zones
    std::vector<std::string> expected;
  };
  const OrderCase cases[] = {
      {"zones before the visitor",
       false,
       {"Z2<Visitor", "Visitor<Z2", "Z0<Visitor", "Visitor<Z0", "Z3<Visitor", "Visitor<Z3",
        "Z1<Visitor", "Visitor<Z1"}},
      {"the visitor before the zones",
       true,
       {"Visitor<Z2", "Z2<Visitor", "Visitor<Z0", "Z0<Visitor", "Visitor<Z3", "Z3<Visitor",
        "Visitor<Z1", "Z1<Visitor"}},
  };
  for (const OrderCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<ContactEvent> events;
    {
      Scene scene;
      PhysicsWorld& world = PhysicsWorld::Of(scene);
      world.SetGravity({0, 0, 0});
      auto makeVisitor = [&] {
        Object& visitor = scene.CreateObject("Visitor");
        visitor.SetLocalPosition({0, 10, 0});
        visitor.AddComponent<SphereCollider>(0.5f);
        visitor.AddComponent<RigidBody>().SetUseGravity(false);
        visitor.AddComponent<ContactRecorder>(events);
        return &visitor;
      };
      Object* visitor = c.visitorFirst ? makeVisitor() : nullptr;
      for (const auto& [name, x] : std::vector<std::pair<std::string, float>>{
               {"Z2", 0.6f}, {"Z0", -0.6f}, {"Z3", 1.2f}, {"Z1", -1.2f}}) {
        Object& zone = scene.CreateObject(name);
        zone.SetLocalPosition({x, 0, 0});
        zone.AddComponent<SphereCollider>(1.0f).SetTrigger(true);
        zone.AddComponent<ContactRecorder>(events);
      }
      if (!visitor) visitor = makeVisitor();
      scene.Frame(kFrame);
      ASSERT_TRUE(events.empty());
      visitor->SetWorldPosition({0, 0, 0});
      scene.Frame(kFrame);
    }
    std::vector<std::string> order;
    for (const ContactEvent& e : events) order.push_back(e.self + "<" + e.other);
    EXPECT_EQ(order, c.expected);
  }
}

// A frame of several steps (a slow frame in a window): the contacts of each step are delivered
// before the next step runs, so what a hook stops takes no part in the later steps. (A step finds
// the contacts of the poses it starts from: the visitor, 1 m a step from x = 0, is found on the
// first zone by the second step, which leaves it at x = 2.)
TEST_F(ContactDispatch, EachStepsContactsArriveBeforeTheNextStepOfTheFrame) {
  world.SetGravity({0, 0, 0});
  Object& first = Zone("First", {1, 0, 0}, 0.3f);
  Object& second = Zone("Second", {3, 0, 0}, 0.3f);
  Record(first);
  Record(second);
  Object& visitor = Ball("Visitor", {0, 0, 0}, 0.1f, 0, false);
  visitor.GetComponent<RigidBody>()->SetVelocity({60, 0, 0});
  float seenAt = 0;
  first.GetComponent<ContactRecorder>()->onEnter = [&](const Contact& c) {
    seenAt = c.other->GetWorldPosition().x;
    c.other->GetComponent<RigidBody>()->SetVelocity({0, 0, 0});
  };
  scene.Frame(3 * kFrame);  // three steps in one frame
  ASSERT_EQ(EventsOf("First").size(), 1u);
  EXPECT_NEAR(seenAt, 2.0f, 1e-3f);  // after the second step, not after the frame's last
  EXPECT_NEAR(visitor.GetWorldPosition().x, 2.0f, 1e-3f);
  Step(3);
  EXPECT_TRUE(EventsOf("Second").empty());
}

}  // namespace
}  // namespace engine::testing
