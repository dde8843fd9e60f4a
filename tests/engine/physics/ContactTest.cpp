/*
 * Runs a real scene in fixed 1/60 s steps and checks which objects hear of a contact, how often,
 * and with what data. The usual path is to build objects, attach recorders, step the world, then
 * filter the shared log by the receiver's name. The cases move from solid and trigger contacts
 * through layer filtering, child colliders and kinematic or growing shapes to hooks that destroy,
 * deactivate or create objects while contacts are being delivered. Recorders must be attached
 * before the step whose contacts matter, because the log holds only what a recorder heard.
 */
#include <gtest/gtest.h>

#include "PhysicsFixture.h"

namespace engine::testing {
namespace {

using ContactTest = PhysicsTest;

TEST_F(ContactTest, CollisionEnterReachesBothObjectsOnceWhileTheyRest) {
  Object& floor = Floor(0, 10);
  Object& ball = Ball("Ball", {0, 2.5f, 0}, 0.5f, 3);
  Record(floor);
  Record(ball);
  Simulate(4);  // falls, lands, comes to rest and falls asleep on the floor
  // Sleep is a precondition here: the single event checked below then covers landing, resting and
  // falling asleep, so none of these may report the pair again.
  ASSERT_TRUE(ball.GetComponent<RigidBody>()->IsSleeping());

  const auto ballEvents = EventsOf("Ball");
  ASSERT_EQ(ballEvents.size(), 1u);
  EXPECT_EQ(ballEvents[0].kind, "collision");
  EXPECT_EQ(ballEvents[0].other, "Floor");
  EXPECT_EQ(ballEvents[0].otherLayer, 10);
  EXPECT_EQ(ballEvents[0].otherCollider, floor.GetComponent<BoxCollider>());
  EXPECT_EQ(ballEvents[0].collider, ball.GetComponent<SphereCollider>());
  // The normal points from the other object towards the receiver, so the ball sees +y and the
  // floor, further down, sees -y for the same contact. The relative velocity flips in the same
  // way: it is the receiver's motion as seen from the other object.
  EXPECT_NEAR(ballEvents[0].normal.y, 1.0f, 1e-3f);
  EXPECT_NEAR(ballEvents[0].point.y, 0.0f, 0.05f);
  EXPECT_LT(ballEvents[0].relativeVelocity.y, -5.0f);  // ~6 m/s after a 2 m fall

  const auto floorEvents = EventsOf("Floor");
  ASSERT_EQ(floorEvents.size(), 1u);
  EXPECT_EQ(floorEvents[0].other, "Ball");
  EXPECT_EQ(floorEvents[0].otherLayer, 3);
  EXPECT_NEAR(floorEvents[0].normal.y, -1.0f, 1e-3f);
  EXPECT_GT(floorEvents[0].relativeVelocity.y, 5.0f);
  // Both sides must hear of the contact in the same frame.
  EXPECT_EQ(floorEvents[0].frame, ballEvents[0].frame);
}

TEST_F(ContactTest, TriggerEnterFiresOncePerEntry) {
  world.SetGravity({0, 0, 0});
  Object& zone = Zone("Zone", {0, 0, 0}, 0.5f, 11);
  Object& mover = Ball("Mover", {-2, 0, 0}, 0.1f, 3);
  Record(zone);
  Record(mover);
  auto& body = *mover.GetComponent<RigidBody>();
  body.SetVelocity({2, 0, 0});
  // At 2 m/s for 2 s the mover goes from x = -2 to x = 2. The radii add up to 0.6, so it overlaps
  // the zone only between x = -0.6 and x = 0.6 and is well clear before it turns round.
  Simulate(2);  // through the zone (inside for 0.6 s) and out at x = 2
  ASSERT_EQ(EventsOf("Zone").size(), 1u);
  body.SetVelocity({-2, 0, 0});
  Simulate(2);  // and back through it
  body.SetVelocity({0, 0, 0});

  const auto zoneEvents = EventsOf("Zone");
  ASSERT_EQ(zoneEvents.size(), 2u);
  for (const auto& e : zoneEvents) {
    EXPECT_EQ(e.kind, "trigger");
    EXPECT_EQ(e.other, "Mover");
    EXPECT_EQ(e.otherLayer, 3);
    EXPECT_EQ(e.otherCollider, mover.GetComponent<SphereCollider>());
  }
  const auto moverEvents = EventsOf("Mover");
  ASSERT_EQ(moverEvents.size(), 2u);
  EXPECT_EQ(moverEvents[0].other, "Zone");
  EXPECT_EQ(moverEvents[0].otherLayer, 11);
  EXPECT_EQ(moverEvents[0].kind, "trigger");
  // Entered when the surfaces first overlapped: at x = -0.6 (0.7 s in) and x = 0.6 on the way back.
  EXPECT_NEAR(static_cast<double>(zoneEvents[0].frame), 43, 2);
  EXPECT_NEAR(static_cast<double>(zoneEvents[1].frame), 120 + 43, 2);
}

// One row of the layer test. The meet field says whether contact hooks are expected, which is not
// the same as the ball being held up: a trigger floor can meet the ball and still let it fall
// through.
struct LayerCase {
  const char* name;
  int ballLayer;
  int floorLayer;
  int offA, offB;  // the pair switched off in the matrix
  bool floorIsTrigger;
  bool meet;
};

class ContactLayers : public PhysicsTest, public ::testing::WithParamInterface<LayerCase> {};

TEST_P(ContactLayers, LayerMatrixDecidesWhoMeets) {
  const LayerCase c = GetParam();
  world.SetLayerCollision(c.offA, c.offB, false);
  // Read back with the arguments swapped, since switching off a pair must hold in both directions.
  EXPECT_FALSE(world.GetLayerCollision(c.offB, c.offA));
  Object& floor = Floor(0, c.floorLayer);
  floor.GetComponent<BoxCollider>()->SetTrigger(c.floorIsTrigger);
  Object& ball = Ball("Ball", {0, 1, 0}, 0.5f, c.ballLayer);
  Record(ball);
  Record(floor);
  Simulate(1.5f);
  // A held ball rests with its centre near y = 0.5, while an unheld one has fallen roughly 11 m
  // after 1.5 s, so the sign of y is enough to tell them apart.
  const bool restsOnFloor = ball.GetWorldPosition().y > 0;
  EXPECT_EQ(restsOnFloor, c.meet && !c.floorIsTrigger);
  EXPECT_EQ(EventsOf("Ball").size(), c.meet ? 1u : 0u);
  EXPECT_EQ(EventsOf("Floor").size(), c.meet ? 1u : 0u);
}

// The "Other" rows switch off a pair that shares only the ball's layer 11 with the objects, so 11
// against 10 must still meet. PairOff and TriggerPairOff name the same two layers in opposite
// order, and SameLayerOff covers a layer that is barred from itself.
INSTANTIATE_TEST_SUITE_P(Matrix, ContactLayers,
                         ::testing::Values(LayerCase{"PairOff", 11, 10, 10, 11, false, false},
                                           LayerCase{"SameLayerOff", 11, 11, 11, 11, false, false},
                                           LayerCase{"OtherPairOff", 11, 10, 11, 11, false, true},
                                           LayerCase{"TriggerPairOff", 11, 10, 11, 10, true, false},
                                           LayerCase{"TriggerOtherPairOff", 11, 10, 11, 15, true,
                                                     true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ContactTest, LayerChangesAtRunTimeTakeEffect) {
  Floor(0, 10);
  Object& first = Ball("First", {-3, 0.5f, 0}, 0.5f, 1);
  Object& second = Ball("Second", {3, 0.5f, 0}, 0.5f, 2);
  // Layer 5 is barred from the floor from the start, but neither ball is on it yet, so both must
  // rest through the first half second.
  world.SetLayerCollision(5, 10, false);
  Simulate(0.5f);
  ASSERT_NEAR(first.GetWorldPosition().y, 0.5f, 0.02f);
  ASSERT_NEAR(second.GetWorldPosition().y, 0.5f, 0.02f);
  world.SetLayerCollision(1, 10, false);  // the matrix changes
  second.SetLayer(5);                     // the object's layer changes
  // Both balls already rest on the floor, so the new rules must also end contacts that exist. A
  // second of free fall takes them to about y = -4.4, far below the -1 checked.
  Simulate(1);
  EXPECT_LT(first.GetWorldPosition().y, -1.0f);
  EXPECT_LT(second.GetWorldPosition().y, -1.0f);
}

// Two spheres on child objects share the parent's body. Contacts go to the object that holds the
// collider, so the parent, which has none, hears nothing even though its body does the moving.
TEST_F(ContactTest, ChildCollidersMoveWithTheParentBodyAndReportOnThemselves) {
  Object& floor = Floor(0, 10);
  Object& body = scene.CreateObject("Body");
  body.SetLocalPosition({0, 3, 0});
  body.AddComponent<RigidBody>();
  Object& left = scene.CreateObject("Left", &body);
  left.SetLocalPosition({-1, 0, 0});
  left.SetLayer(11);
  left.AddComponent<SphereCollider>(0.5f);
  Object& right = scene.CreateObject("Right", &body);
  right.SetLocalPosition({1, 0, 0});
  right.SetLayer(15);
  right.AddComponent<SphereCollider>(0.5f);
  Record(body);
  Record(left);
  Record(right);
  Record(floor);
  Simulate(3);

  EXPECT_NEAR(body.GetWorldPosition().y, 0.5f, 0.02f);
  EXPECT_NEAR(left.GetWorldPosition().x, -1.0f, 0.02f);
  EXPECT_TRUE(EventsOf("Body").empty());
  ASSERT_EQ(EventsOf("Left").size(), 1u);
  EXPECT_EQ(EventsOf("Left")[0].other, "Floor");
  EXPECT_EQ(EventsOf("Left")[0].collider, left.GetComponent<SphereCollider>());
  ASSERT_EQ(EventsOf("Right").size(), 1u);
  EXPECT_EQ(EventsOf("Right")[0].other, "Floor");
  const auto floorEvents = EventsOf("Floor");
  // The floor hears once per child collider, not once per body. The order of the two is left open;
  // only that they name different children is checked.
  ASSERT_EQ(floorEvents.size(), 2u);
  EXPECT_NE(floorEvents[0].other, floorEvents[1].other);
  for (const auto& e : floorEvents) EXPECT_EQ(e.otherLayer, e.other == "Left" ? 11 : 15);

  // The ray comes down on the right sphere at x = 1. The hit must name the child and its collider,
  // while the body behind it is reached through GetAttachedBody.
  auto hit = world.Raycast({1, 10, 0}, {0, -1, 0}, 20);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->object, &right);
  EXPECT_EQ(hit->collider, right.GetComponent<SphereCollider>());
  EXPECT_EQ(right.GetComponent<SphereCollider>()->GetAttachedBody(),
            body.GetComponent<RigidBody>());
}

// Filtering goes by the layer of each child collider, not by the body. If Ghost, 1 m below the
// body, met the floor, the body would stop at y = 1.5; resting on Hull alone it stops at y = 0.5.
TEST_F(ContactTest, ChildColliderOnASeparateLayerFollowsTheMatrix) {
  Floor(0, 10);
  world.SetLayerCollision(11, 10, false);
  Object& body = scene.CreateObject("Body");
  body.SetLocalPosition({0, 3, 0});
  body.AddComponent<RigidBody>();
  Object& ghost = scene.CreateObject("Ghost", &body);  // would stop the body, but may not meet
  ghost.SetLocalPosition({0, -1, 0});
  ghost.SetLayer(11);
  ghost.AddComponent<SphereCollider>(0.5f);
  Object& hull = scene.CreateObject("Hull", &body);
  hull.SetLayer(15);
  hull.AddComponent<SphereCollider>(0.5f);
  Record(ghost);
  Record(hull);
  Simulate(3);
  EXPECT_NEAR(body.GetWorldPosition().y, 0.5f, 0.02f);
  EXPECT_TRUE(EventsOf("Ghost").empty());
  EXPECT_EQ(EventsOf("Hull").size(), 1u);
}

enum class Target { kStatic, kAwakeBody, kSleepingBody, kKinematicBody };

// One row of the growing trigger test. The meets field is false only where neither side has a
// body: a pair of two bodiless colliders raises no trigger event, and a kinematic body on the
// blast is enough to change that.
struct BlastCase {
  const char* name;
  bool blastHasBody;
  Target target;
  bool meets;
};

class ContactBlast : public PhysicsTest, public ::testing::WithParamInterface<BlastCase> {};

TEST_P(ContactBlast, GrowingTriggerReachesWhatItDidNotTouchAtFirst) {
  const BlastCase c = GetParam();
  world.SetGravity({0, 0, 0});
  Object& blast = Zone("Blast", {0, 0, 0}, 0.5f);
  // Starts at zero size, so the first step registers both objects without an overlap. The
  // recorders are added after that step and so hear only what the growth brings about.
  blast.SetLocalScale(glm::vec3(0));
  if (c.blastHasBody) blast.AddComponent<RigidBody>().SetKinematic(true);
  Object& target = scene.CreateObject("Target");
  target.SetLayer(11);
  target.SetLocalPosition({1.2f, 0, 0});
  target.AddComponent<SphereCollider>(0.25f);
  if (c.target != Target::kStatic) {
    auto& body = target.AddComponent<RigidBody>();
    body.SetKinematic(c.target == Target::kKinematicBody);
  }
  Step();
  if (c.target == Target::kSleepingBody) target.GetComponent<RigidBody>()->Sleep();
  Record(blast);
  Record(target);

  float touchScale = 0;
  for (int i = 1; i <= 60; ++i) {  // grows to 3× over one second
    const float scale = 0.05f * i;
    blast.SetLocalScale(glm::vec3(scale));
    Step();
    // Keeps the scale of the first step that logged anything. Scales rise by 0.05, so the expected
    // 1.9 falls on i = 38, and the tolerance below allows one step either way.
    if (touchScale == 0 && !log.empty()) touchScale = scale;
  }
  if (c.target == Target::kSleepingBody) {
    EXPECT_TRUE(target.GetComponent<RigidBody>()->IsSleeping());  // a trigger wakes nothing
  }
  if (!c.meets) {
    EXPECT_TRUE(log.empty());
    return;
  }
  // Surfaces meet at 0.5 × scale + 0.25 = 1.2.
  EXPECT_NEAR(touchScale, 1.9f, 0.051f);
  ASSERT_EQ(EventsOf("Blast").size(), 1u);
  EXPECT_EQ(EventsOf("Blast")[0].other, "Target");
  EXPECT_EQ(EventsOf("Blast")[0].otherLayer, 11);
  ASSERT_EQ(EventsOf("Target").size(), 1u);
  EXPECT_EQ(EventsOf("Target")[0].kind, "trigger");
}

INSTANTIATE_TEST_SUITE_P(
    Targets, ContactBlast,
    ::testing::Values(BlastCase{"StaticBlastAwakeBody", false, Target::kAwakeBody, true},
                      BlastCase{"StaticBlastSleepingBody", false, Target::kSleepingBody, true},
                      BlastCase{"StaticBlastKinematicBody", false, Target::kKinematicBody, true},
                      BlastCase{"StaticBlastStaticTarget", false, Target::kStatic, false},
                      BlastCase{"KinematicBlastStaticTarget", true, Target::kStatic, true},
                      BlastCase{"KinematicBlastSleepingBody", true, Target::kSleepingBody, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ContactTest, KinematicTriggerSweepsOverStaticMarks) {
  Object& roller = scene.CreateObject("Roller");
  roller.SetLocalPosition({0, 0, -10});
  roller.AddComponent<BoxCollider>(glm::vec3(4, 1, 1)).SetTrigger(true);
  roller.AddComponent<RigidBody>().SetKinematic(true);
  Record(roller);
  for (float z : {-5.0f, 0.0f, 5.0f}) {
    Object& mark = scene.CreateObject("Mark" + std::to_string(static_cast<int>(z)));
    mark.SetLayer(4);
    mark.SetLocalPosition({0, 0, z});
    mark.AddComponent<BoxCollider>(glm::vec3(1, 0.01f, 1));
    Record(mark);
  }
  for (int i = 1; i <= 90; ++i) {  // z from -10 to 11 over 1.5 s
    // Each step moves the roller about 0.23 m. Roller and mark are both 1 m deep in z, so they
    // overlap for 2 m of travel, or about eight steps, yet each mark may count only once. The last
    // position, z = 11, is clear of the mark at 5.
    roller.SetWorldPosition({0, 0, -10 + 21.0f * i / 90});
    Step();
  }
  const auto rollerEvents = EventsOf("Roller");
  ASSERT_EQ(rollerEvents.size(), 3u);
  EXPECT_EQ(rollerEvents[0].other, "Mark-5");
  EXPECT_EQ(rollerEvents[1].other, "Mark0");
  EXPECT_EQ(rollerEvents[2].other, "Mark5");
  for (const auto& e : rollerEvents) EXPECT_EQ(e.otherLayer, 4);
  for (const char* mark : {"Mark-5", "Mark0", "Mark5"}) {
    ASSERT_EQ(EventsOf(mark).size(), 1u) << mark;
    EXPECT_EQ(EventsOf(mark)[0].other, "Roller");
  }
}

TEST_F(ContactTest, APairThatBarelySeparatesStaysOneContact) {
  Floor(0, 10);
  Object& hover = scene.CreateObject("Hover");
  hover.AddComponent<SphereCollider>(0.5f).SetTrigger(true);
  hover.AddComponent<RigidBody>().SetKinematic(true);
  Record(hover);
  // Gaps between the sphere and the floor, one per step: touching, a hair apart, touching, well
  // apart, touching again.
  for (float gap : {-0.01f, -0.01f, 0.01f, 0.01f, -0.01f, 0.3f, 0.3f, -0.01f}) {
    // The floor's top is at y = 0, so the sphere's lowest point sits exactly at the gap.
    hover.SetWorldPosition({0, 0.5f + gap, 0});
    Step();
  }
  // One event comes from the first touch and one from the return after the 0.3 gap. The 0.01 gap
  // is too small to end the contact, so touching again after it adds nothing.
  EXPECT_EQ(EventsOf("Hover").size(), 2u);
}

TEST_F(ContactTest, KinematicSolidsMeetingStaticsRaiseNoCollision) {
  Object& mover = scene.CreateObject("Mover");
  mover.AddComponent<BoxCollider>(glm::vec3(1));
  mover.AddComponent<RigidBody>().SetKinematic(true);
  Object& wall = scene.CreateObject("Wall");
  wall.SetLocalPosition({3, 0, 0});
  wall.AddComponent<BoxCollider>(glm::vec3(1));
  Record(mover);
  Record(wall);
  // The boxes touch at x = 2 and coincide at x = 3, so they overlap deeply by the end. Unlike the
  // kinematic trigger above, a solid kinematic body against a static collider reports nothing.
  for (int i = 1; i <= 30; ++i) {
    mover.SetWorldPosition({0.1f * i, 0, 0});
    Step();
  }
  EXPECT_TRUE(log.empty());
}

// A visitor placed inside two overlapping trigger zones at once.
class ContactDestroy : public PhysicsTest {
 protected:
  // The visitor overlaps both zones from the first step, so one step yields two pairs and a hook
  // run for one can affect the other still waiting. The zones overlap each other too, but neither
  // has a body, so that pair stays silent.
  void SetUp() override {
    world.SetGravity({0, 0, 0});
    zoneA = &Zone("ZoneA", {0, 0, 0}, 1);
    zoneB = &Zone("ZoneB", {0.2f, 0, 0}, 1);
    visitor = &Ball("Visitor", {0.1f, 0, 0}, 0.2f);
    Record(*zoneA);
    Record(*zoneB);
    Record(*visitor);
    visitorRef = visitor;
  }

  size_t ZoneEvents() const { return EventsOf("ZoneA").size() + EventsOf("ZoneB").size(); }

  Object* zoneA = nullptr;
  Object* zoneB = nullptr;
  Object* visitor = nullptr;
  // Tells whether the visitor still exists. The raw pointer above is not cleared when the object
  // is destroyed and must not be used after that.
  Ref<Object> visitorRef;
};

TEST_F(ContactDestroy, ZoneDestroyingTheVisitorEndsItsContacts) {
  for (Object* zone : {zoneA, zoneB}) {
    zone->GetComponent<ContactRecorder>()->onEnter = [this](const Contact& c) {
      scene.Destroy(*c.other);
    };
    Record(*zone);  // a later component on the same object hears nothing more either
  }
  Step();
  EXPECT_FALSE(visitorRef);
  // Four recorders sit on the two zones, and the first to run destroys the visitor. A total of one
  // shows that neither the second recorder on that zone nor the other zone was called.
  EXPECT_EQ(ZoneEvents(), 1u);
  EXPECT_LE(EventsOf("Visitor").size(), 1u);
  // Triggers are ignored because the zones still lie under this ray; only a leftover solid visitor
  // could be hit.
  EXPECT_FALSE(world.Raycast({0.1f, 5, 0}, {0, -1, 0}, 10, ~0u, TriggerQuery::kIgnore));
  Step(10);
  EXPECT_EQ(ZoneEvents(), 1u);
  EXPECT_EQ(world.BodyCount(), 0u);
  EXPECT_EQ(world.ColliderCount(), 2u);
}

TEST_F(ContactDestroy, VisitorDestroyingItselfEndsItsContacts) {
  visitor->GetComponent<ContactRecorder>()->onEnter = [this](const Contact&) {
    scene.Destroy(*visitor);
  };
  Step();
  EXPECT_FALSE(visitorRef);
  EXPECT_EQ(EventsOf("Visitor").size(), 1u);
  // One zone may have heard of the visitor before its own hook ran, so zero and one are both
  // accepted.
  EXPECT_LE(ZoneEvents(), 1u);
  Step(10);
  EXPECT_LE(ZoneEvents(), 1u);
  EXPECT_EQ(world.ColliderCount(), 2u);
}

TEST_F(ContactDestroy, DeactivatingInACallbackEndsContactsAndTheyComeBack) {
  zoneA->GetComponent<ContactRecorder>()->onEnter = [](const Contact& c) {
    c.other->SetActive(false);
  };
  zoneB->GetComponent<ContactRecorder>()->onEnter = zoneA->GetComponent<ContactRecorder>()->onEnter;
  Step(3);
  EXPECT_EQ(ZoneEvents(), 1u);
  EXPECT_LE(EventsOf("Visitor").size(), 1u);
  // The hooks are cleared first, or the visitor would be switched off again as soon as it came
  // back.
  zoneA->GetComponent<ContactRecorder>()->onEnter = nullptr;
  zoneB->GetComponent<ContactRecorder>()->onEnter = nullptr;
  visitor->SetActive(true);
  Step();
  // One event from before plus one from each zone: reactivating starts new contacts rather than
  // resuming old ones.
  EXPECT_EQ(ZoneEvents(), 3u);  // both zones meet it afresh
}

TEST_F(ContactDestroy, ObjectsCreatedInACallbackJoinAtTheNextStep) {
  std::vector<ContactEvent>* events = &log;
  zoneA->GetComponent<ContactRecorder>()->onEnter = [this, events](const Contact& c) {
    // Only the visitor's arrival may spawn an object, so a spawned one can never set off another.
    if (c.other->GetName() != "Visitor") return;
    Object& spawned = scene.CreateObject("Spawned");
    spawned.SetLocalPosition(c.other->GetWorldPosition());
    spawned.AddComponent<SphereCollider>(0.3f).SetTrigger(true);
    spawned.AddComponent<ContactRecorder>(*events);
  };
  Step();
  EXPECT_TRUE(EventsOf("Spawned").empty());
  Step();
  // Spawned lies inside both zones as well, but has no body, so the visitor is the only one it
  // meets.
  ASSERT_EQ(EventsOf("Spawned").size(), 1u);
  EXPECT_EQ(EventsOf("Spawned")[0].other, "Visitor");
}

TEST_F(ContactDestroy, DestroyingABodyTreeInACallbackIsSafe) {
  // The visitor becomes the child collider of a body that a zone destroys whole.
  Object& parent = scene.CreateObject("Parent");
  auto& parentBody = parent.AddComponent<RigidBody>();
  parentBody.SetUseGravity(false);
  // With its own body gone, the visitor's collider belongs to the parent's body once it is
  // reparented.
  scene.Destroy(*visitor->GetComponent<RigidBody>());
  visitor->SetParent(&parent);
  zoneA->GetComponent<ContactRecorder>()->onEnter = [this](const Contact& c) {
    // The contact names the object with the collider, which is the child, so the hook climbs to
    // the root to destroy the body and the child together.
    scene.Destroy(*c.other->Root());
  };
  zoneB->GetComponent<ContactRecorder>()->onEnter = zoneA->GetComponent<ContactRecorder>()->onEnter;
  Step();
  EXPECT_FALSE(visitorRef);
  EXPECT_EQ(ZoneEvents(), 1u);
  Step(5);
  EXPECT_EQ(world.BodyCount(), 0u);
}

}  // namespace
}  // namespace engine::testing
