/*
 * Puts trollies, tanks and aeroplanes on stages and follows them from their spawn point onto a
 * route, through darts, blasts and crashes, to their removal by the roller or with the stage. A
 * carrier rides by being a child of its route's object, so its parent tells whether it is riding,
 * and leaving the route puts it back under the stage. Hit points decide when a tank or an
 * aeroplane goes off. The last tests leave the catalogue's carriers aside and check the routes and
 * the spinning part by themselves, partly in bare scenes.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <glm/gtc/quaternion.hpp>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "WorldFixture.h"
#include "engine/assets/AssetLibrary.h"
#include "engine/assets/TemplateLibrary.h"
#include "engine/physics/Collider.h"
#include "engine/physics/RigidBody.h"
#include "engine/render/MeshRenderer.h"
#include "game/darts/Dart.h"
#include "game/world/Hierarchy.h"
#include "game/world/Layers.h"
#include "game/world/MovePath.h"
#include "game/world/Roller.h"
#include "game/world/SpinObject.h"
#include "game/world/Trolly.h"

namespace game::testing {
namespace {

using Make = Trolly& (ResourceManager::*)() const;

// Carriers of the real catalogue on stages of the test's own; the game stays in the lobby. Falls
// and crashes are set up at a site far beside the playfield, on a floor of the test's own.
class Carrier : public WorldTest {
 protected:
  static constexpr glm::vec3 kSite{40, 0, 0};

  // Only makes and places the carrier. It has to be put on a stage with StageWith before frames
  // are run, if it is to find a route.
  Trolly& New(Make make, const glm::vec3& at) {
    Trolly& carrier = (Catalogue().*make)();
    carrier.GetObject().SetWorldPosition(at);
    return carrier;
  }
  // Blasts are identified by handle index and generation together, so a new blast that reuses the
  // slot of a removed one still counts as another. Tests with several cases clear the set at the
  // start of each.
  std::set<std::pair<uint32_t, uint32_t>> blasts_;

  static NonTarget& AsObstacle(Trolly& carrier) {
    return *carrier.GetObject().GetComponent<NonTarget>();
  }
  // A stage holding `carriers` (and `balloons` that are not on them), placed as the generator
  // places them.
  Stage& StageWith(const std::vector<Trolly*>& carriers,
                   const std::vector<Target*>& balloons = {}) {
    Stage& stage = Catalogue().EmptyStage();
    std::vector<NonTarget*> obstacles;
    // The stage receives a carrier through its obstacle component, so a carrier does not add to
    // the stage's count of balloons.
    for (Trolly* carrier : carriers) obstacles.push_back(&AsObstacle(*carrier));
    stage.SetTargets(balloons, obstacles);
    stage.ActivateStage();
    return stage;
  }
  // A carrier made at the carriers' spawn point, on a stage, that has glided onto its route.
  Trolly& Riding(Make make) {
    Trolly& carrier = New(make, Stages().NonTargetSpawnPoint());
    StageWith({&carrier});
    // Waits out the start delay and the glide, with 0.2 s to spare for whole frames. The carrier
    // comes back already moving along its route, so its position and velocity must be read just
    // before they are compared.
    RunSeconds(Trolly::kStartDelay + Trolly::kGlideSeconds + 0.2f);
    return carrier;
  }
  // A riding carrier is a direct child of its route. Null therefore means that it is off its
  // route, whether it has no parent at all or hangs under the stage, which has no MovePath.
  static MovePath* RouteOf(const Trolly& carrier) {
    const engine::Object* parent = carrier.GetObject().GetParent();
    return parent ? parent->GetComponent<MovePath>() : nullptr;
  }
  // Searches the whole stage, so it also finds a route that no carrier rides. That is how a
  // second, unwanted start shows up even when the carrier's own route looks right.
  static size_t RoutesUnder(const Stage& stage) {
    std::vector<MovePath*> routes;
    stage.GetObject().GetComponentsInChildren(routes);
    return routes.size();
  }
  static engine::RigidBody& Body(Trolly& carrier) { return *carrier._rigidbody; }
  static const engine::Material* Look(Trolly& carrier) {
    return carrier._meshRenderer->material.get();
  }
  std::vector<engine::Object*> Bombs() {
    std::vector<engine::Object*> out;
    for (engine::Object* root : Scene().GetRoots())
      if (root->GetName() == "Bomb" && !root->IsDestroyed()) out.push_back(root);
    return out;
  }
  // Runs the scene, noting every blast that exists at the end of some frame (each removes itself
  // 1.5 s after it went off).
  void RunNotingBlasts(float seconds) {
    // Looks after each frame, because a single look at the end would miss blasts that have already
    // removed themselves. The set counts a blast once, however many frames it is seen in.
    for (int i = 0; i < static_cast<int>(seconds / kFrame + 0.5f); ++i) {
      Frame();
      for (engine::Object* bomb : Bombs())
        blasts_.insert({bomb->GetHandleId().index, bomb->GetHandleId().generation});
    }
  }
  size_t BlastsSeen() const { return blasts_.size(); }
  // Gives `carrier` a blast centred at `from`, as a blast's trigger does: the obstacle's push,
  // then the carrier's own reaction.
  static void Blast(Trolly& carrier, const glm::vec3& from) {
    // Both reactions are needed: the obstacle part has no body of its own wired in a carrier, so
    // the throw and the loss of hit points come from the second call.
    AsObstacle(carrier).OnExplosion(from);
    carrier.OnExplosion(from);
  }
  engine::Object& Block(const glm::vec3& centre, const glm::vec3& size, int layer) {
    engine::Object& block = Scene().CreateObject("Test Block");
    block.SetLayer(layer);
    block.SetWorldPosition(centre);
    block.AddComponent<engine::BoxCollider>(size);
    // A block on the obstacle layer also gets the component that obstacles carry, so it is a full
    // obstacle and not just a shape on that layer. No rigid body is added, so the block stays
    // where it is put.
    if (layer == Layers::kObstacle) block.AddComponent<NonTarget>();
    return block;
  }
  // A floor of playfield surface (layer 10) at the site, its top at y 0.
  engine::Object& SiteFloor() {
    return Block(kSite - glm::vec3(0, 0.5f, 0), glm::vec3(20, 1, 20), Layers::kPlayfield);
  }
  // An aeroplane downed at the site `height` above the floor, falling straight down.
  Trolly& DownedPlane(Stage*& stage, float height) {
    Trolly& plane = New(&ResourceManager::AirPlane, kSite + glm::vec3(0, height, 0));
    stage = &StageWith({&plane});
    // With one hit point, a single dart brings the aeroplane to exactly 0, the downed state. No
    // frame has run yet, so it has not joined a route that it would have to leave.
    plane._hp = 1;
    plane.OnDartEnter();
    EXPECT_EQ(plane._hp, 0);
    // Being shot down adds a speed of 5 along the nose. Left in, it would carry the aeroplane
    // sideways past the small targets set up straight below it.
    Body(plane).SetVelocity(glm::vec3(0));
    return plane;
  }
};

void ExpectNear(const glm::vec3& got, const glm::vec3& want, float tolerance = 1e-3f) {
  EXPECT_NEAR(got.x, want.x, tolerance);
  EXPECT_NEAR(got.y, want.y, tolerance);
  EXPECT_NEAR(got.z, want.z, tolerance);
}

TEST_F(Carrier, TheTemplatesAreWiredAsTheirKind) {
  struct Case {
    Make make;
    TrollyTypes type;
    bool seat, propeller;
  };
  // The wrecked look is one shared material from the library, so the checks below compare the
  // material itself and not its colour.
  const auto wrecked =
      Container().Resolve<engine::AssetLibrary>().Find<engine::Material>("carrier_wrecked");
  ASSERT_TRUE(wrecked);
  for (const Case& c : {Case{&ResourceManager::Trolly, TrollyTypes::trolly, true, false},
                        Case{&ResourceManager::Tank, TrollyTypes::tank, false, false},
                        Case{&ResourceManager::AirPlane, TrollyTypes::airPlane, false, true}}) {
    SCOPED_TRACE(ToString(c.type));
    // These carriers are not put on a stage, so what is checked is the state that the template
    // gives them.
    Trolly& carrier = (Catalogue().*c.make)();
    engine::Object& object = carrier.GetObject();
    EXPECT_EQ(carrier.Type(), c.type);
    EXPECT_EQ(object.GetLayer(), Layers::kObstacle);
    ASSERT_NE(object.GetComponent<NonTarget>(), nullptr);
    ASSERT_TRUE(carrier._rigidbody && carrier._collider && carrier._meshRenderer);
    EXPECT_FALSE(object.GetComponent<NonTarget>()->_rigidbody)
        << "a carrier takes a blast its own way only, never pushed twice by one";
    EXPECT_LE(carrier._rigidbody->GetMass(), 0.05f)
        << "light: a flung wreck barely moves a balloon";
    EXPECT_EQ(&carrier._collider->GetObject(), &object) << "darts and the roller find it there";
    EXPECT_FALSE(carrier._collider->IsTrigger());
    EXPECT_TRUE(carrier._rigidbody->IsKinematic()) << "it waits in the air for its route";
    EXPECT_EQ(carrier._deadMaterial, wrecked);
    ASSERT_TRUE(carrier._meshRenderer->material);
    EXPECT_NE(carrier._meshRenderer->material, wrecked);
    EXPECT_EQ(static_cast<bool>(carrier._targetParent), c.seat);
    EXPECT_EQ(static_cast<bool>(carrier._spinObject), c.propeller);
    // Every carrier sets out along +x, the way every route first heads.
    ExpectNear(object.Forward(), {1, 0, 0});
    if (c.type != TrollyTypes::trolly) {
      EXPECT_GE(carrier._hp, 1);
    }
    if (c.type == TrollyTypes::tank) {
      EXPECT_EQ(carrier._hp, 3);
    }
    if (c.propeller) {
      SpinObject& spin = *carrier._spinObject;
      EXPECT_EQ(spin._rotateAxis, RotateAxis::Z) << "about the nose";
      EXPECT_GT(spin.GetObject().GetLocalPosition().z, 0.5f) << "at the nose";
      const glm::quat before = spin.GetObject().GetLocalRotation();
      // A single frame is enough to show the turning, and it happens without a stage or a route.
      Frame();
      EXPECT_NE(spin.GetObject().GetLocalRotation(), before) << "it spins by itself";
    }
    Scene().Destroy(object);
  }
}

TEST_F(Carrier, GlidesOntoARandomRouteOfItsKindAfterATenthOfASecond) {
  for (Make make : {&ResourceManager::Trolly, &ResourceManager::Tank, &ResourceManager::AirPlane}) {
    Trolly& carrier = New(make, Stages().NonTargetSpawnPoint());
    SCOPED_TRACE(ToString(carrier.Type()));
    Stage& stage = StageWith({&carrier});
    engine::Object& object = carrier.GetObject();
    // Half of the start delay of 0.1 s. The next step of 0.07 s brings the total to 0.12 s, just
    // past it, so the start is pinned between the two checks.
    RunSeconds(0.05f);
    EXPECT_FALSE(carrier.IsFirstMoved());
    EXPECT_EQ(object.GetParent(), &stage.GetObject());
    EXPECT_EQ(object.GetWorldPosition(), Stages().NonTargetSpawnPoint())
        << "waits where it appeared";
    RunSeconds(0.07f);
    ASSERT_TRUE(carrier.IsFirstMoved());
    MovePath* route = RouteOf(carrier);
    ASSERT_NE(route, nullptr);
    EXPECT_EQ(route->GetObject().GetParent(), &stage.GetObject())
        << "the route goes with the stage";
    const std::string kind = carrier.Type() == TrollyTypes::airPlane ? "sky_" : "ground_";
    EXPECT_EQ(route->GetObject().GetName().rfind(kind, 0), 0u) << route->GetObject().GetName();
    EXPECT_TRUE(carrier.IsGliding());
    EXPECT_TRUE(Body(carrier).IsKinematic());
    // It sets off from where it stood, without a jump.
    EXPECT_LT(glm::distance(object.GetWorldPosition(), Stages().NonTargetSpawnPoint()), 1.0f);

    RunSeconds(Trolly::kGlideSeconds);
    EXPECT_FALSE(carrier.IsGliding());
    // From here on the carrier has no offset of its own. The route's object moves, and the carrier
    // goes along as its child, which is why the two world positions below are exactly equal.
    EXPECT_EQ(object.GetLocalPosition(), glm::vec3(0)) << "on the route's origin";
    const glm::vec3 here = object.GetWorldPosition();
    RunSeconds(0.5f);
    EXPECT_GT(glm::distance(object.GetWorldPosition(), here), 0.5f) << "riding the route";
    EXPECT_EQ(object.GetWorldPosition(), route->GetObject().GetWorldPosition());

    // The stage takes its carriers and their routes with it.
    engine::Ref<engine::Object> routeObject(&route->GetObject());
    engine::Ref<engine::Object> carrierObject(&object);
    stage.DeActivateStage();
    Frame();
    EXPECT_FALSE(carrierObject);
    EXPECT_FALSE(routeObject);
  }
}

TEST_F(Carrier, StartsItsRouteOnlyOnceWhateverIsEnabledAgain) {
  // Switched off and on again while riding: it stays on the route it has.
  Trolly& tank = Riding(&ResourceManager::Tank);
  Stage& stage = *FindInAncestors<Stage>(tank.GetObject());
  MovePath* route = RouteOf(tank);
  ASSERT_NE(route, nullptr);
  // Tries both ways of being enabled again, through the object and through the component. Either
  // could set off another start if the carrier did not remember that it has already moved.
  tank.GetObject().SetActive(false);
  Frame();
  tank.GetObject().SetActive(true);
  tank.SetEnabled(false);
  tank.SetEnabled(true);
  RunSeconds(0.3f);
  EXPECT_EQ(RouteOf(tank), route);
  EXPECT_EQ(RoutesUnder(stage), 1u);
  EXPECT_FALSE(tank.IsGliding()) << "no second glide";

  // Switched off and on within its first tenth of a second: two starts are due, one happens.
  Trolly& plane = New(&ResourceManager::AirPlane, Stages().NonTargetSpawnPoint());
  Stage& second = StageWith({&plane});
  RunSeconds(0.05f);
  // The first start is due at 0.1 s and the one from enabling again at about 0.15 s. The 0.3 s
  // that follow cover both, so a doubled start would leave two routes under the stage.
  plane.SetEnabled(false);
  plane.SetEnabled(true);
  RunSeconds(0.3f);
  EXPECT_NE(RouteOf(plane), nullptr);
  EXPECT_EQ(RoutesUnder(second), 1u);
}

TEST_F(Carrier, OneStoppedBeforeItsRouteStartsNeverStartsIt) {
  Trolly& trolly = New(&ResourceManager::Trolly, Stages().NonTargetSpawnPoint());
  Stage& stage = StageWith({&trolly});
  // The blast comes before any frame has run, and so before the start is due. Its centre is
  // directly below, which throws the trolly straight up, and the last check relies on that.
  Blast(trolly, trolly.GetObject().GetWorldPosition() - glm::vec3(0, 2, 0));
  RunSeconds(0.3f);
  EXPECT_EQ(RoutesUnder(stage), 0u);
  EXPECT_EQ(trolly.GetObject().GetParent(), &stage.GetObject());
  EXPECT_FALSE(Body(trolly).IsKinematic()) << "still flying from the blast";
  EXPECT_GT(trolly.GetObject().GetWorldPosition().y, Stages().NonTargetSpawnPoint().y);
}

TEST_F(Carrier, ADartStopsATrollyWhileItsBalloonStaysSeatedAndCanStillBeShot) {
  Target& balloon = Catalogue().BasicTarget();
  balloon.GetObject().SetLocalScale(glm::vec3(2));
  Trolly& trolly = New(&ResourceManager::Trolly, Stages().NonTargetSpawnPoint());
  // The balloon is seated before the stage is activated, yet it is still handed to the stage as a
  // balloon, since the trolly itself enters only as an obstacle.
  trolly.SetTarget(balloon);
  Stage& stage = StageWith({&trolly}, {&balloon});
  ASSERT_EQ(stage.ActiveTargetCount(), 1);
  RunSeconds(1.2f);  // half way along its glide
  MovePath* route = RouteOf(trolly);
  ASSERT_NE(route, nullptr);

  trolly.OnDartEnter();
  engine::Object& object = trolly.GetObject();
  EXPECT_EQ(object.GetParent(), &stage.GetObject());
  EXPECT_FALSE(trolly.IsGliding());
  const glm::vec3 stoppedAt = object.GetWorldPosition();
  const glm::vec3 routeAt = route->GetObject().GetWorldPosition();
  RunSeconds(1.0f);
  // Exact equality is meant: once off the route the trolly is kinematic again and nothing drives
  // it, so it may not drift at all.
  EXPECT_EQ(object.GetWorldPosition(), stoppedAt) << "it stays where it was hit";
  EXPECT_NE(route->GetObject().GetWorldPosition(), routeAt) << "the route goes on alone";
  EXPECT_TRUE(Body(trolly).IsKinematic());

  EXPECT_EQ(trolly.CarriedTarget(), &balloon);
  EXPECT_EQ(balloon.GetObject().GetParent(), trolly._targetParent.Get());
  EXPECT_TRUE(balloon.IsOnTrolly());
  EXPECT_FALSE(balloon.IsInactived());
  // The balloon was scaled to 2 before it was seated, and its world scale must stay 2 under the
  // seat, whatever scales lie above it.
  EXPECT_FLOAT_EQ(balloon.GetObject().GetWorldScale().x, 2.0f);

  // A dart thrown straight down onto the seated balloon bursts it.
  const glm::vec3 top = balloon.GetObject().GetWorldPosition();
  Dart& dart = Catalogue().GetDart(0);
  dart.Initialize(top + glm::vec3(0, 6, 0));
  // The dart starts 6 above the balloon's centre and is aimed 1.5 below it, so its path leads
  // right through the balloon and does not end short of it.
  dart.ThrowDart(top - glm::vec3(0, 1.5f, 0));
  RunSeconds(1.5f);
  EXPECT_TRUE(balloon.IsInactived());
  EXPECT_EQ(stage.ActiveTargetCount(), 0);
  EXPECT_EQ(object.GetWorldPosition(), stoppedAt);
}

TEST_F(Carrier, ABlastThrowsATrollyUpwardsAndAwayFromItsCentre) {
  struct Case {
    const char* where;
    glm::vec3 offset;  // from the trolly to the blast's centre
    glm::vec3 change;  // of its velocity
  };
  // The change is 30 upwards whatever the height of the blast, plus 30 times the sideways part of
  // the unit direction away from it. A centre 3 to the left gives (1, 0, 0) and so (30, 30, 0);
  // one straight below has no sideways part and gives (0, 30, 0). Distance does not weaken the
  // throw, as 3 and 1.5 both give 30.
  for (const Case& c : {Case{"directly below", {0, -2, 0}, {0, 30, 0}},
                        Case{"beside it at the same height", {-3, 0, 0}, {30, 30, 0}},
                        Case{"beside it along z", {0, 0, 1.5f}, {0, 30, -30}}}) {
    SCOPED_TRACE(c.where);
    Trolly& trolly = Riding(&ResourceManager::Trolly);
    engine::RigidBody& body = Body(trolly);
    ASSERT_TRUE(body.IsKinematic());
    // A riding body may already have a velocity, so the throw is measured as a difference, and at
    // once, before a frame lets gravity change it.
    const glm::vec3 before = body.GetVelocity();
    Blast(trolly, trolly.GetObject().GetWorldPosition() + c.offset);
    ExpectNear(body.GetVelocity() - before, c.change);
    EXPECT_FALSE(body.IsKinematic());
    EXPECT_EQ(body.GetConstraints(), engine::RigidBody::kFreezeNone);
    EXPECT_EQ(trolly.GetObject().GetParent(),
              &FindInAncestors<Stage>(trolly.GetObject())->GetObject())
        << "off its route";
    const glm::vec3 thrownFrom = trolly.GetObject().GetWorldPosition();
    RunSeconds(0.2f);
    const glm::vec3 flown = trolly.GetObject().GetWorldPosition() - thrownFrom;
    EXPECT_GT(flown.y, 3.0f) << "flying";
    if (c.change.x != 0) {
      EXPECT_GT(flown.x * c.change.x, 0.0f) << "away from the blast";
    }
  }
}

TEST_F(Carrier, ATankWithThreeHitPointsExplodesOnTheThirdHitAndOnlyThen) {
  enum Hit { kDart, kBlast };
  // Darts and blasts each take one hit point, so any mix of three must do. The fourth hit goes
  // beyond zero and shows that the explosion belongs to reaching zero, not to being at or below
  // it.
  for (const std::vector<Hit>& hits : {std::vector<Hit>{kDart, kBlast, kDart, kBlast},
                                       std::vector<Hit>{kBlast, kBlast, kBlast, kDart}}) {
    SCOPED_TRACE(hits.front() == kDart ? "dart, blast, dart, blast" : "three blasts, a dart");
    Trolly& tank = Riding(&ResourceManager::Tank);
    tank._hp = 3;
    MovePath* route = RouteOf(tank);
    ASSERT_NE(route, nullptr);
    const auto look = tank._meshRenderer->material;
    auto hit = [&](Hit h) {
      if (h == kDart)
        tank.OnDartEnter();
      else
        Blast(tank, tank.GetObject().GetWorldPosition() + glm::vec3(0, -1, 1));
    };
    // The blast from the earlier case may still be in the scene, so the checks compare with this
    // count and not with zero.
    const size_t bombs = Bombs().size();
    for (int i = 0; i < 2; ++i) {
      hit(hits[static_cast<size_t>(i)]);
      EXPECT_EQ(Bombs().size(), bombs) << "hit " << i + 1;
      EXPECT_EQ(RouteOf(tank), route) << "still riding after hit " << i + 1;
      EXPECT_TRUE(Body(tank).IsKinematic());
      EXPECT_EQ(tank._meshRenderer->material, look);
    }

    // Read before the third hit, because the tank explodes and is thrown within that same call.
    const glm::vec3 at = tank.GetObject().GetWorldPosition();
    const glm::vec3 before = Body(tank).GetVelocity();
    hit(hits[2]);
    ASSERT_EQ(Bombs().size(), bombs + 1) << "the third hit";
    EXPECT_EQ(Bombs().back()->GetWorldPosition(), at) << "the blast is where the tank was";
    EXPECT_EQ(tank._hp, 0);
    EXPECT_EQ(RouteOf(tank), nullptr);
    EXPECT_FALSE(Body(tank).IsKinematic());
    EXPECT_EQ(Look(tank), tank._deadMaterial.get());
    // Flung from just below and up to a unit aside: up by 30, sideways by at most 30 / √5 each.
    const glm::vec3 change = Body(tank).GetVelocity() - before;
    // The sideways bound follows from the direction of the throw: one unit aside and two up has
    // the length √5, so the sideways part is at most 1 / √5 of 30, about 13.4. The exact value is
    // random, hence a bound and not an equality.
    EXPECT_NEAR(change.y, 30.0f, 1e-3f);
    EXPECT_LE(std::abs(change.x), 30.0f / std::sqrt(5.0f) + 1e-3f);
    EXPECT_LE(std::abs(change.z), 30.0f / std::sqrt(5.0f) + 1e-3f);

    hit(hits[3]);
    EXPECT_EQ(Bombs().size(), bombs + 1) << "a wreck does not explode again";
    EXPECT_EQ(tank._hp, -1);
    RunSeconds(0.3f);
    EXPECT_GT(tank.GetObject().GetWorldPosition().y, at.y + 3.0f) << "thrown upwards";
  }
}

TEST_F(Carrier, AnAeroplaneShotDownLeavesItsRouteAndGlidesOnAlongItsNose) {
  Trolly& plane = Riding(&ResourceManager::AirPlane);
  ASSERT_EQ(plane._hp, 1);
  engine::RigidBody& body = Body(plane);
  // Gravity is off while the aeroplane follows its route and has to be switched on when it is shot
  // down, or it would glide on level for good.
  ASSERT_FALSE(body.UsesGravity());
  const glm::vec3 nose = plane.GetObject().Forward();
  const glm::vec3 before = body.GetVelocity();
  plane.OnDartEnter();
  EXPECT_EQ(plane._hp, 0);
  // The push is added to the velocity it already had, so the difference is compared. The nose
  // direction was noted before the hit for the same reason.
  ExpectNear(body.GetVelocity() - before, nose * 5.0f);
  EXPECT_FALSE(body.IsKinematic());
  EXPECT_TRUE(body.UsesGravity());
  EXPECT_EQ(RouteOf(plane), nullptr);
  EXPECT_EQ(Look(plane), plane._meshRenderer->material.get());
  EXPECT_TRUE(plane._spinObject) << "nothing is wrecked before it lands";
  const float y = plane.GetObject().GetWorldPosition().y;
  RunSeconds(0.3f);
  EXPECT_LT(plane.GetObject().GetWorldPosition().y, y - 0.2f) << "falling";
}

TEST_F(Carrier, ADownedAeroplaneExplodesAtItsFirstLandingOnThePlayfieldOrABalloonOnly) {
  struct Case {
    const char* below;
    int layer;
    bool explodes;
  };
  for (const Case& c :
       {Case{"the playfield", Layers::kPlayfield, true}, Case{"a balloon", Layers::kBalloon, true},
        Case{"an obstacle", Layers::kObstacle, false}}) {
    SCOPED_TRACE(c.below);
    engine::Object& floor = SiteFloor();
    engine::Object* under = nullptr;
    if (c.layer == Layers::kBalloon) {
      Target& balloon = Catalogue().BasicTarget();
      // The balloon's centre is 1.5 above the floor and the aeroplane starts at 4, so the
      // aeroplane meets the balloon before it can reach the playfield.
      balloon.GetObject().SetWorldPosition(kSite + glm::vec3(0, 1.5f, 0));
      under = &balloon.GetObject();
    } else if (c.layer == Layers::kObstacle) {
      // The block is 2 high around y 1, so its top is at 2. This is why an aeroplane resting on it
      // is expected between 1.9 and 2.6.
      under = &Block(kSite + glm::vec3(0, 1, 0), glm::vec3(3, 2, 3), Layers::kObstacle);
    }
    blasts_.clear();
    Stage* stage = nullptr;
    Trolly& plane = DownedPlane(stage, 4);
    RunNotingBlasts(1.5f);
    if (c.explodes) {
      // Crashing takes the hit points below zero, which marks the landing as spent. Later contacts
      // find no downed aeroplane and set off nothing.
      EXPECT_LT(plane._hp, 0) << "crashed";
      EXPECT_EQ(BlastsSeen(), 1u);
      EXPECT_EQ(Look(plane), plane._deadMaterial.get());
      EXPECT_FALSE(plane._spinObject) << "the propeller is gone";
    } else {
      EXPECT_LT(plane.GetObject().GetWorldPosition().y, 2.6f) << "resting on the obstacle";
      EXPECT_GT(plane.GetObject().GetWorldPosition().y, 1.9f);
      EXPECT_EQ(plane._hp, 0) << "still downed, not crashed";
      EXPECT_EQ(BlastsSeen(), 0u);
      EXPECT_TRUE(plane._spinObject);
      // With the obstacle gone it drops onto the playfield, and crashes there.
      Scene().Destroy(*under);
      Frame();
      // A body that has come to rest may be asleep, and a sleeping body would stay in the air
      // after its support is gone. The frame before this lets the removal take effect first.
      Body(plane).WakeUp();
      RunNotingBlasts(1.0f);
      EXPECT_LT(plane._hp, 0) << "crashed";
      EXPECT_EQ(BlastsSeen(), 1u);
      EXPECT_EQ(Look(plane), plane._deadMaterial.get());
      EXPECT_FALSE(plane._spinObject);
    }
    // Its own blast reaches it too (one more hit point off), and sets nothing off again.
    RunNotingBlasts(2.0f);
    EXPECT_EQ(BlastsSeen(), 1u);
    // The stage takes the aeroplane with it. Clearing the site matters because the next case
    // builds its own floor and target in the same place.
    stage->DeActivateStage();
    Scene().Destroy(floor);
    // Only the balloon is still there to be removed. The obstacle was destroyed above, and its
    // pointer, though not null, must not be used again.
    if (under && c.layer == Layers::kBalloon) Scene().Destroy(*under);
    Frame();
  }
}

TEST_F(Carrier, ADownedAeroplaneHitAgainBeforeItLandsNeverExplodes) {
  for (bool byDart : {true, false}) {
    SCOPED_TRACE(byDart ? "a second dart" : "a blast");
    engine::Object& floor = SiteFloor();
    blasts_.clear();
    Stage* stage = nullptr;
    Trolly& plane = DownedPlane(stage, 3);
    if (byDart)
      plane.OnDartEnter();
    else
      Blast(plane, plane.GetObject().GetWorldPosition() - glm::vec3(0, 1, 0));
    // Landing sets off a blast only from exactly 0 hit points. The extra hit takes them to -1, so
    // the landing that follows no longer counts as a crash.
    EXPECT_EQ(plane._hp, -1);
    // A blast also pushes it, straight up here: it comes down again a good while later.
    RunNotingBlasts(byDart ? 2.0f : 8.0f);
    // Checked first, since an aeroplane still in the air would also show no blast and the test
    // would prove nothing.
    EXPECT_LT(plane.GetObject().GetWorldPosition().y, 0.6f) << "it has landed";
    EXPECT_EQ(BlastsSeen(), 0u);
    EXPECT_EQ(Look(plane), plane._meshRenderer->material.get());
    EXPECT_NE(Look(plane), plane._deadMaterial.get());
    EXPECT_TRUE(plane._spinObject);
    stage->DeActivateStage();
    Scene().Destroy(floor);
  }
}

TEST_F(Carrier, TheRollerMakesRidingCarriersVanish) {
  Target& balloon = Catalogue().BasicTarget();
  Trolly& trolly = New(&ResourceManager::Trolly, Stages().NonTargetSpawnPoint());
  trolly.SetTarget(balloon);
  Trolly& tank = New(&ResourceManager::Tank, Stages().NonTargetSpawnPoint());
  Trolly& plane = New(&ResourceManager::AirPlane, Stages().NonTargetSpawnPoint());
  StageWith({&trolly, &tank, &plane}, {&balloon});
  // Long enough for all three to be on their routes, which the next line makes sure of. The roller
  // then meets carriers that are riding, not ones waiting at the spawn point.
  RunSeconds(3.0f);
  for (Trolly* carrier : {&trolly, &tank, &plane}) ASSERT_NE(RouteOf(*carrier), nullptr);

  Roller& roller = *Stages()._roller;
  roller.StartRemove(nullptr, 1.5f);
  // The sweep is told to take 1.5 s, and the extra 0.1 s lets its end be handled, when the roller
  // switches itself off.
  RunSeconds(1.6f);
  ASSERT_FALSE(roller.GetObject().IsActiveSelf()) << "the sweep is over";
  for (Trolly* carrier : {&trolly, &tank, &plane}) {
    SCOPED_TRACE(ToString(carrier->Type()));
    EXPECT_EQ(carrier->GetObject().GetLocalScale(), glm::vec3(0));
    EXPECT_FALSE(carrier->_collider->IsEnabled());
    EXPECT_TRUE(Body(*carrier).IsKinematic());
    // The local scale of zero is on the carrier itself; the world scale shows that nothing above
    // it undoes this. The trolly's balloon has no zero scale set on it here but shrinks through
    // its parent.
    EXPECT_EQ(carrier->GetObject().GetWorldScale(), glm::vec3(0));
  }
  EXPECT_EQ(balloon.GetObject().GetWorldScale(), glm::vec3(0)) << "its balloon goes with it";
  EXPECT_FALSE(balloon.IsInactived()) << "shrunk away, not burst";
}

// The designer routes: every one loops, sets out along +x at its start, keeps over the playfield,
// clear of the balloons and within the roller's reach, and each catalogue list holds routes of
// its own kind only.
TEST_F(Carrier, EveryRouteLoopsOverThePlayfieldRoundTheBalloonsWithinTheRollersReach) {
  const auto& templates = Container().Resolve<engine::TemplateLibrary>();
  size_t ground = 0, sky = 0;
  const glm::vec3 balloons = Stages().TargetSpawnPoint();
  for (const std::string& id : templates.Ids()) {
    // Searching at position 0 only makes this a test for the prefix, so templates of other sorts
    // are passed over.
    if (id.rfind("paths/", 0) != 0) continue;
    SCOPED_TRACE(id);
    engine::Object& object = templates.Instantiate(Scene(), id);
    const MovePath* route = object.GetComponent<MovePath>();
    ASSERT_NE(route, nullptr);
    const bool isSky = object.GetName().rfind("sky_", 0) == 0;
    ASSERT_TRUE(isSky || object.GetName().rfind("ground_", 0) == 0) << object.GetName();
    ++(isSky ? sky : ground);
    EXPECT_TRUE(route->closed) << "a route never jumps in sight";
    ExpectNear(route->Evaluate(0).heading, {1, 0, 0});
    EXPECT_EQ(route->Evaluate(0).offset, route->waypoints.front());
    // The new object already stands at its first waypoint, so that offset is taken off again to
    // find the point from which the waypoints are measured.
    const glm::vec3 origin = object.GetWorldPosition() - route->Evaluate(0).offset;
    const float lap = route->LapSeconds();
    EXPECT_GT(lap, 5.0f);
    // The lap is sampled at 401 points, both ends included. A lap of 20 s, for example, is checked
    // each 0.05 s, so the curve between the waypoints is held to the limits as well as the
    // waypoints.
    for (int i = 0; i <= 400; ++i) {
      const glm::vec3 p = origin + route->Evaluate(lap * static_cast<float>(i) / 400.0f).offset;
      ASSERT_LE(std::abs(p.x), 5.5f) << "at " << i;
      ASSERT_GE(p.z, -9.0f) << "at " << i;
      ASSERT_LE(p.z, 10.0f) << "at " << i;
      if (isSky) {
        ASSERT_GE(p.y, 4.0f) << "above the balloons' middle, at " << i;
      } else {
        ASSERT_EQ(p.y, 0.0f) << "on the playfield, at " << i;
      }
      // Round the balloons, which fill a cube of 3 around their spawn point (their centres) and
      // reach 1.5 beyond it: a carrier ploughing through them would push them off the field.
      const glm::vec2 outside = glm::max(
          glm::abs(glm::vec2(p.x - balloons.x, p.z - balloons.z)) - glm::vec2(1.5f), glm::vec2(0));
      // The distance is measured on the ground plane, from the edge of the square and not from its
      // centre. A point 4 away in x and 1 in z is 2.5 outside in x and 0 in z, so its distance is
      // 2.5, which passes.
      ASSERT_GE(glm::length(outside), 2.4f) << "clear of the balloons, at " << i;
      // The roller's head: radius 6 around the line y = 0 from x -2 to 2, capped at both ends.
      const float aside = std::max(0.0f, std::abs(p.x) - 2.0f);
      // At x 5, for example, the point is 3 beyond the middle line, where the head reaches √(36 -
      // 9) ≈ 5.2 high, and the margin of 0.3 leaves 4.9. Towards the sides a sky route must
      // therefore fly lower.
      ASSERT_LE(p.y, std::sqrt(36.0f - aside * aside) - 0.3f) << "the roller reaches it, at " << i;
    }
    // The offset half a lap on must differ from the start, which rules out a route that stands
    // still and would pass the limits above.
    EXPECT_NE(route->Evaluate(lap * 0.5f).offset, route->Evaluate(0).offset);
    Scene().Destroy(object);
  }
  EXPECT_GE(ground, 2u);
  EXPECT_GE(sky, 2u);
  // The lists are checked by the name of each template's root object, the same prefix that sorted
  // the routes above.
  const auto& settings = Container().Resolve<ResourceManager::Settings>();
  for (const auto& path : settings.movePathPrefaps)
    EXPECT_EQ(path->Root().name.rfind("ground_", 0), 0u) << path->Root().name;
  for (const auto& path : settings.skyMovePathPrefaps)
    EXPECT_EQ(path->Root().name.rfind("sky_", 0), 0u) << path->Root().name;
}

// Routes built in a bare scene: the curve runs through every waypoint on its leg's time, a lap
// joins up, an open route jumps back to its start, and the tween drives the object round.
engine::Object& BareRoute(engine::Scene& scene, std::vector<glm::vec3> points,
                          std::vector<float> durations, bool closed) {
  // The object is made dormant so that the waypoints, durations and closed flag are in place
  // before the route comes to life and puts the object at its start.
  engine::Object& object = scene.CreateDormantObject("Route");
  object.SetLocalPosition({1, 2, 3});
  auto& route = object.AddComponent<MovePath>();
  route.waypoints = std::move(points);
  route.durations = std::move(durations);
  route.closed = closed;
  scene.BringToLife(object);
  return object;
}

TEST(Route, RunsThroughEveryWaypointOnItsLegsTimeAndLoops) {
  engine::Scene scene;
  const std::vector<glm::vec3> square = {{0, 0, 0}, {4, 0, 0}, {4, 1, 4}, {0, 1, 4}};
  struct Case {
    bool closed;
    std::vector<float> durations;
    std::vector<float> arrivals;  // at each waypoint but an open route's last
    float lap;
  };
  for (const Case& c :
       {Case{true, {1, 2}, {0, 1, 3, 5}, 7}, Case{false, {1, 2, 3}, {0, 1, 3}, 6}}) {
    SCOPED_TRACE(c.closed ? "closed" : "open");
    engine::Object& object = BareRoute(scene, square, c.durations, c.closed);
    const MovePath& route = *object.GetComponent<MovePath>();
    EXPECT_FLOAT_EQ(route.LapSeconds(), c.lap);
    for (size_t i = 0; i < c.arrivals.size(); ++i)
      ExpectNear(route.Evaluate(c.arrivals[i]).offset, square[i]);
    ExpectNear(route.Evaluate(c.lap + 0.4f).offset, route.Evaluate(0.4f).offset);
    // Times before zero wrap backwards into the lap: -0.5 s on a lap of 7 s is the same point as
    // 6.5 s.
    ExpectNear(route.Evaluate(-0.5f).offset, route.Evaluate(c.lap - 0.5f).offset);
    // An open route leaves towards its second waypoint and jumps back at the end of the lap.
    if (!c.closed) {
      ExpectNear(route.Evaluate(0).heading, {1, 0, 0});
      ExpectNear(route.Evaluate(c.lap - 1e-3f).offset, square.back(), 0.01f);
    }
    // Placed at its start at once; then driven round by the tween, facing its way.
    ExpectNear(object.GetWorldPosition(), {1, 2, 3});
    for (int i = 0; i < 60; ++i) scene.Frame(1.0f / 60);
    // Sixty frames make one second, the length of the first leg, so the object has gone from (1,
    // 2, 3) to (5, 2, 3). The tolerance is wider here because the time is a sum of many rounded
    // steps.
    ExpectNear(object.GetWorldPosition(), glm::vec3(1, 2, 3) + square[1], 0.02f);
    const glm::vec3 heading = route.Evaluate(route.Time()).heading;
    ExpectNear(object.Forward(), heading, 1e-4f);
    // Runs what is left of one lap, 360 frames for the closed route and 300 for the open one. Both
    // must then be back at the start, one by travelling there and the other by jumping.
    for (int i = 0; i < static_cast<int>(c.lap * 60) - 60; ++i) scene.Frame(1.0f / 60);
    ExpectNear(object.GetWorldPosition(), {1, 2, 3}, 0.02f);
    scene.Destroy(object);
    // The extra frame lets the destruction take effect before the next case uses the same scene.
    scene.Frame(1.0f / 60);
  }
}

TEST(Spin, TurnsAboutItsOwnAxisByItsSpeedTimesFrameTime) {
  struct Case {
    RotateAxis axis;
    glm::vec3 about;
  };
  for (const Case& c :
       {Case{RotateAxis::X, {1, 0, 0}}, Case{RotateAxis::Y, {0, 1, 0}},
        Case{RotateAxis::Z, {0, 0, 1}}, Case{static_cast<RotateAxis>(3), {0, 0, 0}}}) {
    SCOPED_TRACE(static_cast<int>(c.axis));
    engine::Scene scene;
    engine::Object& object = scene.CreateObject("Propeller");
    const glm::quat tilted =
        glm::angleAxis(glm::radians(30.0f), glm::vec3(1, 1, 0) / std::sqrt(2.0f));
    object.SetLocalRotation(tilted);
    auto& spin = object.AddComponent<SpinObject>();
    // The defaults are checked before the test overwrites them with a speed that gives a round
    // angle.
    EXPECT_FLOAT_EQ(spin._rotateSpeed, 15.0f);
    EXPECT_EQ(spin._rotateAxis, RotateAxis::Y);
    spin._rotateSpeed = 90;
    spin._rotateAxis = c.axis;
    for (int i = 0; i < 30; ++i) scene.Frame(1.0f / 60);
    // Thirty frames are half a second, so 90 degrees a second gives 45. The turn is multiplied on
    // the right, which makes it a turn about the object's own tilted axis; on the left it would be
    // about the parent's.
    const glm::quat want =
        c.about == glm::vec3(0) ? tilted : tilted * glm::angleAxis(glm::radians(45.0f), c.about);
    // A quaternion and its negative stand for the same rotation, so the sign of the dot product is
    // dropped, and a value of 1 means that the rotations agree.
    EXPECT_NEAR(std::abs(glm::dot(object.GetLocalRotation(), want)), 1.0f, 1e-4f);
  }
}

}  // namespace
}  // namespace game::testing
