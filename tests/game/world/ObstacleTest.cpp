/*
 * Checks how obstacles take a blast and how effects run their course and clear up after
 * themselves. The obstacle cases draw random blocks from the composed game's catalogue until a
 * fitting one turns up, then call OnExplosion and read the velocity or position it leaves. The
 * particle and trail cases build a bare scene and step it by hand, so ages and counts can be
 * worked out on paper. Objects expected to vanish are held through engine::Ref, which tests false
 * once its object is gone.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "WorldFixture.h"
#include "engine/physics/RigidBody.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/TrailRenderer.h"
#include "game/world/AutoDestructParticle.h"
#include "game/world/ObjectAutoDestroy.h"
#include "game/world/TargetExplosionParticle.h"

namespace game::testing {
namespace {

class Obstacle : public WorldTest {
 protected:
  // A block of the catalogue that has a rigid body, standing on the playfield.
  NonTarget& PushableBlock() {
    for (int tries = 0; tries < 64; ++tries) {
      NonTarget& block = Catalogue().GetRandomNonTarget();
      if (block._rigidbody) return block;
      // A rejected draw is destroyed at once so that it does not stay in the scene beside the
      // block under test.
      Scene().Destroy(block.GetObject());
    }
    ADD_FAILURE() << "no block obstacle with a rigid body in the catalogue";
    return Catalogue().GetRandomNonTarget();
  }
};

TEST_F(Obstacle, ABlastPushesAwayAndAlwaysUpwardsByThirty) {
  struct Case {
    const char* where;
    glm::vec3 offset;  // from the obstacle to the blast's centre
    glm::vec3 expected;
  };
  // The sideways push has length 30 whatever the distance, apart from the 30 upwards. On the
  // diagonal it splits evenly over x and z: 30 / 1.414 = 21.2 each.
  const float h = 30.0f / std::sqrt(2.0f);
  for (const Case& c :
       {Case{"below", {0, -2, 0}, {0, 30, 0}}, Case{"beside", {-2, 0, 0}, {30, 30, 0}},
        Case{"diagonal", {-1, 0, -1}, {h, 30, h}}, Case{"at its centre", {0, 0, 0}, {0, 30, 0}}}) {
    SCOPED_TRACE(c.where);
    NonTarget& block = PushableBlock();
    Frame();
    engine::RigidBody& body = *block._rigidbody;
    // Zeroed after the frame, and read back with no frame in between, so the velocity is the
    // blast's alone. The case at the centre has no direction to push in and must still give a
    // plain 30 upwards.
    body.SetVelocity(glm::vec3(0));
    block.OnExplosion(block.GetObject().GetWorldPosition() + c.offset);
    const glm::vec3 v = body.GetVelocity();
    EXPECT_NEAR(v.x, c.expected.x, 1e-3f);
    EXPECT_NEAR(v.y, c.expected.y, 1e-3f);
    EXPECT_NEAR(v.z, c.expected.z, 1e-3f);
    Scene().Destroy(block.GetObject());
  }
}

TEST_F(Obstacle, FixedObstaclesIgnoreBlastsAndGoWithTheirStage) {
  for (const std::string name : {"block_wide", "block_float", "block_bar"}) {
    NonTarget* fixed = nullptr;
    for (int tries = 0; tries < 64 && !fixed; ++tries) {
      NonTarget& block = Catalogue().GetRandomNonTarget();
      if (block.GetObject().GetName() == name)
        fixed = &block;
      else
        Scene().Destroy(block.GetObject());
    }
    ASSERT_NE(fixed, nullptr) << name;
    EXPECT_FALSE(fixed->_rigidbody) << name;
    const glm::vec3 before = fixed->GetObject().GetWorldPosition();
    // One unit below is where a blast would lift a pushable block; the 0.2 s that follow give a
    // wrong push time to show as movement.
    fixed->OnExplosion(before - glm::vec3(0, 1, 0));
    RunSeconds(0.2f);
    EXPECT_EQ(fixed->GetObject().GetWorldPosition(), before) << name;
    // Taken before the removal, because the fixed pointer may not be used afterwards.
    engine::Ref<engine::Object> object(&fixed->GetObject());
    fixed->DestroyNonTarget();
    EXPECT_FALSE(object) << name;
  }
}

TEST_F(Obstacle, BurstEffectsRemoveThemselvesOnceDiedOutAndLoopingOnesNever) {
  engine::Ref<engine::Object> burst(&Catalogue().TargetExplosionParticle().GetObject());
  engine::Object& looping = Scene().CreateObject("Looping");
  auto& effect = looping.AddComponent<engine::ParticleSystem>();
  effect.looping = true;
  looping.AddComponent<AutoDestructParticle>();
  engine::Object& parked = Scene().CreateObject("Parked");
  auto& once = parked.AddComponent<engine::ParticleSystem>();
  // One pass of 0.2 s plus a lifetime of 0.1 s ends by about 0.3 s, so the check at 0.5 s already
  // finds this effect dead.
  once.duration = 0.2f;
  once.startLifetime = {0.1f, 0.1f};
  parked.AddComponent<AutoDestructParticle>().OnlyDeactivate = true;
  engine::Ref<engine::Object> timed(&Scene().CreateObject("Timed"));
  timed->AddComponent<ObjectAutoDestroy>()._time = 0.75f;

  RunSeconds(0.45f);
  EXPECT_TRUE(burst) << "checked every 0.5 s only";
  EXPECT_TRUE(timed);
  // Brings the total to 0.8 s, past both the 0.5 s check and the timer's 0.75 s.
  RunSeconds(0.35f);
  EXPECT_FALSE(timed) << "gone at 0.75 s";
  EXPECT_FALSE(parked.IsActiveSelf()) << "deactivated, not destroyed";
  RunSeconds(1.5f);
  EXPECT_FALSE(burst) << "its particles have died out";
  EXPECT_TRUE(looping.IsActiveInHierarchy()) << "a looping effect is never removed";
  EXPECT_TRUE(effect.IsAlive());
}

TEST(ParticleEffect, EmitsAgesAndTintsOnScaledTime) {
  engine::Scene scene;
  engine::Object& object = scene.CreateObject("Effect");
  auto& effect = object.AddComponent<engine::ParticleSystem>();
  effect.duration = 1.0f;
  effect.rateOverTime = 10;
  effect.bursts = {{0.5f, 4}};
  effect.startLifetime = {0.3f, 0.3f};
  effect.startColor = {1, 0.5f, 0.5f, 1};
  effect.colorOverLifetimeEnabled = true;
  effect.colorOverLifetime = engine::Gradient({{{1, 1, 1}, 0}, {{0, 0, 0}, 1}}, {{1, 0}, {0, 1}});
  effect.Play();
  effect.Simulate(0.25f);
  EXPECT_EQ(effect.Particles().size(), 2u);  // 2.5 owed, 2 out
  // The first two particles entered at age 0 when the last step ended, so they are now 0.25 old,
  // within their 0.3 lifetime, and still count among the nine.
  effect.Simulate(0.25f);
  EXPECT_EQ(effect.Particles().size(), 9u) << "5 by the rate so far, 4 by the burst";
  const engine::Particle& young = effect.Particles().back();
  EXPECT_EQ(effect.ColorOf(young), glm::vec4(1, 0.5f, 0.5f, 1)) << "at age 0";
  effect.Simulate(0.15f);
  // The total is now 0.65 s: the first two have reached 0.4 and are gone, so the front one dates
  // from 0.5 s. Its age is 0.15 of 0.3, and the gradient's halfway grey turns the start red of 1
  // into 0.5.
  const engine::Particle& half = effect.Particles().front();
  EXPECT_NEAR(half.age / half.lifetime, 0.5f, 1e-5f);
  EXPECT_NEAR(effect.ColorOf(half).a, 0.5f, 1e-5f);
  EXPECT_NEAR(effect.ColorOf(half).r, 0.5f, 1e-5f);
  effect.Simulate(0.35f);
  EXPECT_FALSE(effect.IsPlaying()) << "one pass of 1 s";
  EXPECT_TRUE(effect.IsAlive());
  // Just over one lifetime, so even particles emitted in the last step of the pass have died.
  effect.Simulate(0.31f);
  EXPECT_FALSE(effect.IsAlive(false));
  // A child effect still running keeps the parent alive.
  engine::Object& child = scene.CreateObject("Child", &object);
  child.AddComponent<engine::ParticleSystem>().looping = true;
  EXPECT_TRUE(effect.IsAlive(true));
  EXPECT_FALSE(effect.IsAlive(false));
}

TEST(TrailEffect, LaysPointsAsItMovesAndLetsThemAgeOut) {
  engine::Scene scene;
  engine::Object& object = scene.CreateObject("Trail");
  auto& trail = object.AddComponent<engine::TrailRenderer>();
  trail.time = 0.5f;
  trail.minVertexDistance = 0.1f;
  for (int i = 0; i < 30; ++i) {  // 0.05 per frame: a point every other frame
    object.SetLocalPosition({0.05f * static_cast<float>(i), 0, 0});
    scene.Frame(kFrame);
  }
  ASSERT_FALSE(trail.Points().empty());
  // The object covers 29 steps of 0.05, or 1.45 units, which gives about 15 points. The lower
  // bound of 10 allows for rounding that puts two steps just under 0.1 and delays a point to the
  // third frame.
  EXPECT_LE(trail.Points().size(), 16u) << "half a second of points, one per 0.1 units";
  EXPECT_GE(trail.Points().size(), 10u);
  for (size_t i = 1; i < trail.Points().size(); ++i)
    EXPECT_GE(glm::distance(trail.Points()[i].position, trail.Points()[i - 1].position),
              0.1f - 1e-5f);
  EXPECT_FLOAT_EQ(trail.WidthAt(0), trail.startWidth);
  // An age of 0.5 is the trail's whole time, where the width has run from start to end.
  EXPECT_FLOAT_EQ(trail.WidthAt(0.5f), trail.endWidth);
  trail.emitting = false;
  for (int i = 0; i < 31; ++i) scene.Frame(kFrame);
  EXPECT_TRUE(trail.Points().empty()) << "every point ages out";
}

}  // namespace
}  // namespace game::testing
