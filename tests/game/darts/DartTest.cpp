/*
 * Throws darts in a composed game and follows them through flight, bursts, landing and removal. A
 * typical test places balloons, a floor or obstacles, takes a dart from the catalogue, throws it
 * at a point and steps frames, then reads the dart's state, its body and the fixture's event
 * record. A dart goes from held to Fly on the throw, and to End a short while after its landing is
 * reported, so several tests look at the time between those two moments.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "DartFixture.h"
#include "engine/assets/TemplateLibrary.h"
#include "engine/render/TrailRenderer.h"
#include "game/darts/Aim.h"
#include "game/world/Trolly.h"

namespace game::testing {
namespace {

using DartFlight = DartGame;

TEST_F(DartFlight, TargetStraightBelowDropsItStraightDown) {
  Dart& dart = NewDart(kSite + glm::vec3(0, 9, 0));
  dart.ThrowDart(kSite);
  EXPECT_EQ(dart.DartState(), DartStates::Fly);
  // Free fall over height h takes sqrt(2h / g); gravity's y is negative, hence the factor -2. With
  // a gravity of -9.81, for example, a drop of 9 takes about 1.35 s.
  EXPECT_NEAR(dart.FlyTime(), std::sqrt(9.0f * -2.0f / Gravity()), 1e-5f);
  for (int i = 0; i < 40; ++i) {
    Frame();
    const glm::vec3 at = Position(dart);
    ASSERT_NEAR(at.x, kSite.x, 1e-4f) << "frame " << i;
    ASSERT_NEAR(at.z, kSite.z, 1e-4f) << "frame " << i;
  }
  const glm::vec3 velocity = Body(dart)->GetVelocity();
  EXPECT_EQ(glm::vec2(velocity.x, velocity.z), glm::vec2(0));
  EXPECT_LT(velocity.y, -5.0f) << "falling freely";
  // The tolerance leaves room for the difference between stepped integration and the exact
  // parabola.
  EXPECT_NEAR(Position(dart).y, 9.0f + 0.5f * Gravity() * (40 * kFrame) * (40 * kFrame), 0.1f);
}

TEST_F(DartFlight, ArrivesOverTheAimedPointAfterItsFlightTime) {
  const glm::vec3 start = kSite + glm::vec3(0, 9.3f, 0);
  // The offsets vary direction, distance and target height; a target 6 units up leaves a drop of
  // only 3.3.
  const glm::vec3 offsets[] = {
      {3, 0, 0}, {0, 0, 4.5f}, {-2.5f, 2, -3}, {1, 6, 1}, {-0.2f, 0, 0.1f}};
  for (const glm::vec3& offset : offsets) {
    SCOPED_TRACE(::testing::Message() << "to " << offset.x << ", " << offset.y << ", " << offset.z);
    const glm::vec3 to = kSite + offset;
    Dart& dart = NewDart(start);
    ASSERT_FLOAT_EQ(Body(dart)->GetDrag(), 0.0f) << "the arc arrives exactly only without drag";
    dart.ThrowDart(to);
    // Only the drop sets the flight time, and the sideways speed is then whatever covers the
    // distance in that time. With a gravity of -9.81, a drop of 9.3 takes about 1.38 s, so 3 units
    // sideways need about 2.18 units per second.
    const float t = std::sqrt((start.y - to.y) * -2.0f / Gravity());
    EXPECT_NEAR(dart.FlyTime(), t, 1e-5f);
    const float speed = glm::distance(glm::vec2(start.x, start.z), glm::vec2(to.x, to.z)) / t;
    const glm::vec3 velocity = Body(dart)->GetVelocity();
    EXPECT_NEAR(glm::length(glm::vec2(velocity.x, velocity.z)), speed, 1e-4f);
    EXPECT_FLOAT_EQ(velocity.y, 0.0f) << "it leaves with no vertical speed";
    RunFrames(static_cast<int>(std::lround(t / kFrame)));
    const glm::vec3 at = Position(dart);
    // Within one step of travel sideways; the fixed step's integration falls a little faster.
    EXPECT_LT(glm::distance(glm::vec2(at.x, at.z), glm::vec2(to.x, to.z)), speed * kFrame + 1e-3f);
    EXPECT_NEAR(at.y, to.y, 0.2f);
    // Clears the site, as the next dart starts from the same point.
    Scene().Destroy(dart.GetObject());
  }
}

TEST_F(DartFlight, EveryDartLookFliesWithoutDrag) {
  auto& templates = Container().Resolve<engine::TemplateLibrary>();
  // Template names count from 1 while GetDart counts from 0, hence look - 1 below.
  for (int look = 1; look <= 4; ++look) {
    const std::string id = "darts/dart_" + std::to_string(look);
    auto prefab = templates.Find(id);
    ASSERT_TRUE(prefab) << id;
    EXPECT_EQ(prefab->Root().name, "Dart " + std::to_string(look));
    Dart& dart = Catalogue().GetDart(look - 1);
    ASSERT_NE(dart.Display(), nullptr) << id;
    ASSERT_NE(Body(dart), nullptr) << id;
    EXPECT_FLOAT_EQ(Body(dart)->GetDrag(), 0.0f) << id;
    EXPECT_FALSE(Body(dart)->UsesGravity()) << id << ": held darts do not fall";
    EXPECT_FALSE(Body(dart)->IsKinematic()) << id;
    EXPECT_TRUE(Body(dart)->IsContinuous()) << id << ": a falling dart must not tunnel";
    ASSERT_TRUE(dart._flyTrail) << id;
    EXPECT_FALSE(dart._flyTrail->IsEnabled()) << id;
    ASSERT_TRUE(dart._dartEnd) << id;
    EXPECT_FALSE(dart._dartEnd->IsActiveSelf()) << id;
  }
}

TEST_F(DartFlight, ThreeBalloonsOnOneFlightAreAllReportedBeforeItLands) {
  Stage& stage = SiteStage();
  std::vector<Target*> balloons;
  for (float y : {7.0f, 5.0f, 3.0f})
    balloons.push_back(&Balloon(BalloonTypes::Basic, kSite + glm::vec3(0, y, 0), 1, &stage));
  // The balloons are already children of the stage at this point, and the next assertion confirms
  // that it counts them.
  stage.ActivateStage();
  ASSERT_EQ(stage.ActiveTargetCount(), 3);
  Floor(kSite);
  Dart& dart = NewDart(kSite + glm::vec3(0, 9.5f, 0));
  // Starts at -1 so that a landing that never happens cannot pass for a count of zero.
  int countAtLanding = -1;
  auto watch = PlayEvents::Of(Scene()).landed.Subscribe(
      [&](engine::Unit) { countAtLanding = stage.ActiveTargetCount(); });
  dart.ThrowDart(kSite);
  RunSeconds(2.0f);
  // The record also takes state emissions, so this exact match shows as well that no game state
  // changed during the flight.
  EXPECT_EQ(events_, (std::vector<std::string>{"throw", "burst Basic", "burst Basic", "burst Basic",
                                               "land"}));
  EXPECT_EQ(countAtLanding, 0) << "the stage heard every burst before the landing";
  EXPECT_EQ(stage.ComboCount(), 3);
  for (Target* balloon : balloons) EXPECT_TRUE(balloon->IsInactived());
  EXPECT_EQ(dart.DartState(), DartStates::End);
}

struct DarkCase {
  const char* name;
  bool play;         // from the lobby into play
  bool celebrating;  // then out of play again, as a clear celebration does
  bool fails;
  // GoogleTest finds this function by argument-dependent lookup and prints the case's name instead
  // of its raw bytes.
  friend void PrintTo(const DarkCase& c, std::ostream* os) { *os << c.name; }
};

class DarkBalloon : public DartGame, public ::testing::WithParamInterface<DarkCase> {};

TEST_P(DarkBalloon, FailsTheStageOnlyDuringPlay) {
  const DarkCase& c = GetParam();
  if (c.play) Play();
  if (c.celebrating) Manager().subGameStateSubject.Emit(SubGameStates::InGame_Prepare);
  // With no stage given, the failure cannot depend on the balloon belonging to one.
  Target& dark = Balloon(BalloonTypes::Dark, kSite + glm::vec3(0, 5, 0), 1, nullptr);
  Floor(kSite);
  // Drops the state emissions caused by the setup above, so that the record holds only what the
  // throw brings about.
  events_.clear();
  NewDart(kSite + glm::vec3(0, 9, 0)).ThrowDart(kSite);
  RunSeconds(1.6f);
  EXPECT_TRUE(dark.IsInactived()) << "it bursts either way";
  ASSERT_EQ(Count("burst Dark"), 1u);
  if (c.fails) {
    const size_t fail = IndexOf("InGame_Fail");
    // IndexOf returns the record's size for a missing event, so this one check catches both a
    // missing failure and a failure with nothing after it, and guards the access below.
    ASSERT_LT(fail + 1, events_.size());
    EXPECT_EQ(events_[fail + 1], "Result") << "the failure, then the result";
    EXPECT_LT(IndexOf("burst Dark"), fail);
    EXPECT_EQ(Manager().GameState(), GameStates::Result);
  } else {
    EXPECT_EQ(Count("InGame_Fail"), 0u);
    EXPECT_EQ(Count("Result"), 0u);
  }
}

INSTANTIATE_TEST_SUITE_P(States, DarkBalloon,
                         ::testing::Values(DarkCase{"InPlay", true, false, true},
                                           DarkCase{"Celebrating", true, true, false},
                                           DarkCase{"InLobby", false, false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

class DownDir : public DartGame, public ::testing::WithParamInterface<bool> {};

// Both variants fly the same arc into a balloon and differ only in isDownDir, which decides
// whether the sideways speed survives the burst.
TEST_P(DownDir, BurstingItKeepsOnlyTheVerticalSpeed) {
  const bool downDir = GetParam();
  const glm::vec3 start = kSite + glm::vec3(0, 9, 0);
  const glm::vec3 to = kSite + glm::vec3(3, 0, 0);
  Dart& dart = NewDart(start);
  dart.ThrowDart(to);
  // Where the arc is 0.6 s into the flight.
  const float speed = 3.0f / dart.FlyTime();
  const float t = 0.6f;
  // Puts the balloon's centre on the arc. With a gravity of -9.81, for example, the dart is about
  // 1.33 units along and 1.77 down after 0.6 s.
  Target& balloon =
      Balloon(BalloonTypes::Basic, start + glm::vec3(speed * t, 0.5f * Gravity() * t * t, 0), 0.8f,
              nullptr);
  balloon.isDownDir = downDir;
  while (Count("burst Basic") == 0 && Now() < 3) Frame();
  // Now() is scene time, and setup has already used about 1.1 s of it, so a dart that misses
  // leaves the loop after some 1.9 s and is reported here.
  ASSERT_EQ(Count("burst Basic"), 1u);
  const glm::vec3 velocity = Body(dart)->GetVelocity();
  EXPECT_LT(velocity.y, -3.0f) << "the fall goes on";
  if (downDir) {
    EXPECT_EQ(glm::vec2(velocity.x, velocity.z), glm::vec2(0));
    const float x = Position(dart).x;
    // Further frames show that the sideways motion stays gone and was not just zero at the moment
    // of the burst.
    RunFrames(10);
    EXPECT_FLOAT_EQ(Position(dart).x, x) << "straight down from the burst";
  } else {
    EXPECT_NEAR(velocity.x, speed, 1e-3f) << "bursting does not slow the dart";
  }
}

INSTANTIATE_TEST_SUITE_P(Balloons, DownDir, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "DownDir" : "Plain"; });

TEST_F(DartFlight, LandingFinishesATenthOfASecondLaterAndOnlyOnce) {
  Play();  // the aim is active and held in play
  Floor(kSite);
  Dart& dart = NewDart(kSite + glm::vec3(0, 4, 0));
  Aim& aim = Container().Resolve<Aim>();
  // Takes the aim out of idle first, so that finding it idle after the landing proves that the
  // landing put it back.
  aim.SetMove();
  dart.ThrowDart(kSite + glm::vec3(0.5f, 0, 0));
  while (Count("land") == 0 && Now() < 5) Frame();
  ASSERT_EQ(Count("land"), 1u);
  EXPECT_EQ(dart.DartState(), DartStates::Fly) << "frozen, still counting contacts";
  EXPECT_EQ(aim.State(), AimState::idle);
  // Until the landing finishes the body still exists, only frozen; the checks further down expect
  // it to be gone.
  ASSERT_NE(Body(dart), nullptr);
  EXPECT_EQ(Body(dart)->GetConstraints(), engine::RigidBody::kFreezeAll);
  EXPECT_FALSE(dart._flyTrail->GetObject().IsActiveSelf());
  EXPECT_TRUE(dart._dartEnd->IsActiveSelf());
  const glm::vec3 landed = Position(dart);
  dart.StopDartFly();  // a second tip contact, on another surface
  EXPECT_EQ(Count("land"), 1u) << "one landing";
  // The two waits lie on either side of the tenth of a second: 0.05 s is short of it, 0.05 + 0.07
  // = 0.12 s is past it.
  RunSeconds(0.05f);
  EXPECT_EQ(dart.DartState(), DartStates::Fly);
  RunSeconds(0.07f);
  EXPECT_EQ(dart.DartState(), DartStates::End);
  EXPECT_EQ(Body(dart), nullptr) << "the rigid body is gone";
  EXPECT_EQ(dart._dartEnd->GetLocalScale(), glm::vec3(1)) << "the marker's stretch is over";
  EXPECT_EQ(Position(dart), landed);
  // Repeated in the End state, where the body no longer exists; the call must neither need it nor
  // report another landing.
  dart.StopDartFly();
  EXPECT_EQ(Count("land"), 1u);
}

TEST_F(DartFlight, RemovalLeavesItsEffectOnlyFromALandedDart) {
  // Later checks compare against this number, so effects already in the scene do not matter.
  const size_t before = ObjectsNamed("DartRemove");
  Dart& held = NewDart(kSite + glm::vec3(0, 4, 0));
  held.DestroyDart(true);
  EXPECT_EQ(ObjectsNamed("DartRemove"), before) << "a held dart goes without effect";
  Floor(kSite);
  Dart& dart = NewDart(kSite + glm::vec3(0, 2, 0));
  dart.ThrowDart(kSite);
  RunSeconds(1.0f);
  ASSERT_EQ(dart.DartState(), DartStates::End);
  // The second dart below repeats this drop exactly, so its effect is expected at this spot too.
  const glm::vec3 at = Position(dart);
  // The reference is taken while the dart lives and turns false once the object is destroyed,
  // which makes the removal testable without touching a dead object.
  engine::Ref<engine::Object> root(dart.GetObject());
  dart.DestroyDart(false);
  EXPECT_FALSE(root);
  EXPECT_EQ(ObjectsNamed("DartRemove"), before) << "false asks for no effect";
  Dart& again = NewDart(kSite + glm::vec3(0, 2, 0));
  again.ThrowDart(kSite);
  RunSeconds(1.0f);
  again.DestroyDart(true);
  ASSERT_EQ(ObjectsNamed("DartRemove"), before + 1);
  for (engine::Object* object : Scene().GetRoots())
    if (object->GetName() == "DartRemove") {
      EXPECT_EQ(object->GetLocalScale(), glm::vec3(8));
      EXPECT_LT(glm::distance(object->GetWorldPosition(), at), 0.05f);
    }
}

TEST_F(DartFlight, StuckInAnObstacleItMovesWithIt) {
  // Centred at height 1 and 2 units tall, the block has its top at 2, which is the height the
  // throw aims at.
  NonTarget& block = Obstacle(kSite + glm::vec3(0, 1, 0), glm::vec3(2, 2, 2), "Block");
  Dart& dart = NewDart(kSite + glm::vec3(0, 6, 0));
  dart.ThrowDart(kSite + glm::vec3(0, 2, 0));
  RunSeconds(1.2f);
  ASSERT_EQ(Count("land"), 1u);
  EXPECT_EQ(dart.GetObject().GetParent(), &block.GetObject());
  EXPECT_EQ(dart.DartState(), DartStates::End);
  const glm::vec3 stuck = Position(dart);
  EXPECT_NEAR(stuck.y, 2.0f, 0.5f) << "stopped at the block's top";
  block.GetObject().SetWorldPosition(block.GetObject().GetWorldPosition() + glm::vec3(1, 0, 0));
  // Lets the scene step after the move, to show that physics does not pull the dart back from its
  // new place.
  RunFrames(2);
  EXPECT_NEAR(Position(dart).x, stuck.x + 1, 1e-4f);
}

TEST_F(DartFlight, OnlyTheFirstCarrierItTouchesCountsAsItsHit) {
  // A carrier the dart lands on, and a second one that drives into it in the tenth of a second
  // before the landing finishes.
  NonTarget& first = Obstacle(kSite + glm::vec3(0, 0.5f, 0), glm::vec3(2, 1, 2), "Carrier A");
  first.GetObject().AddComponent<Trolly>();
  // Waits 5 units to the side, clear of the dart's path, until it is moved.
  NonTarget& second = Obstacle(kSite + glm::vec3(5, 2, 0), glm::vec3(1, 1, 1), "Carrier B");
  second.GetObject().AddComponent<Trolly>();
  Dart& dart = NewDart(kSite + glm::vec3(0, 5, 0));
  dart.ThrowDart(kSite + glm::vec3(0, 1, 0));
  while (Count("land") == 0 && Now() < 5) Frame();
  ASSERT_EQ(Count("land"), 1u);
  EXPECT_TRUE(dart.TrollyEntered());
  EXPECT_EQ(dart.CarrierHits(), 1);
  EXPECT_EQ(dart.GetObject().GetParent(), &first.GetObject());
  // Placed right on the dart while the landing is still unfinished; the two frames that follow
  // take about 0.03 s of the tenth.
  second.GetObject().SetWorldPosition(Position(dart));
  RunFrames(2);
  // Parent and hit count part ways here: the newest contact takes over the parent, while the count
  // stays with the first carrier.
  EXPECT_EQ(dart.GetObject().GetParent(), &second.GetObject()) << "still stuck to what it touches";
  EXPECT_EQ(dart.CarrierHits(), 1) << "a dart damages or stops a carrier at most once";
}

}  // namespace
}  // namespace game::testing
