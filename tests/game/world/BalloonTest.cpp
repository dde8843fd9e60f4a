/*
 * Bursts balloons directly, through a chain of bombs or by placing them outside the playfield, and
 * checks the splashes, effects and stage counters that result. A test takes balloons from the
 * catalogue with Add, which also collects them in a list, then calls Build to hand that list to an
 * empty stage and activate it. Scale and position are set before activation, which captures the
 * scale a balloon later works from. Results are read from scene roots counted by name, from the
 * balloons' own parts and from the stage, partly straight after the burst and partly after frames
 * have run.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "WorldFixture.h"
#include "engine/physics/Collider.h"
#include "engine/physics/RigidBody.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/SpriteRenderer.h"
#include "game/core/GameSettings.h"
#include "game/world/Bomb.h"
#include "game/world/PlayEvents.h"
#include "game/world/TargetExplosionParticle.h"
#include "game/world/TargetSplashMask.h"

namespace game::testing {
namespace {

// Balloons of a small stage built for the test, away from the lobby's stage; the game stays in
// the lobby, so nothing is cleared.
class Balloon : public WorldTest {
 protected:
  // The member pointer picks the catalogue method, so one helper serves the basic, bomb and dark
  // kinds. The reference stays usable after a burst, because a burst balloon is hidden rather than
  // destroyed.
  Target& Add(Target& (ResourceManager::*make)() const, const glm::vec3& position,
              float scale = 1) {
    Target& balloon = (Catalogue().*make)();
    balloon.GetObject().SetLocalScale(glm::vec3(scale));
    balloon.GetObject().SetWorldPosition(position);
    made_.push_back(&balloon);
    return balloon;
  }
  // Hands over everything gathered in made_ so far. A test that builds a stage in each round of a
  // loop must clear made_ first, or the new stage would also receive the balloons of earlier
  // rounds.
  Stage& Build() {
    Stage& stage = Catalogue().EmptyStage();
    stage.SetTargets(made_, {});
    stage.ActivateStage();
    return stage;
  }
  // Looks at root objects only, not at their children. Tests mostly compare with a count taken
  // just before the action, so roots that already carry the name do not disturb the result.
  size_t RootsNamed(const std::string& name) {
    size_t n = 0;
    for (engine::Object* root : Scene().GetRoots())
      if (root->GetName() == name) ++n;
    return n;
  }
  const ColorPair& Pair() { return *Manager().ActiveColorPair(); }

  std::vector<Target*> made_;
};

TEST_F(Balloon, ABasicBurstLeavesAnEffectAndASplashFlatBelowIt) {
  Target& balloon = Add(&ResourceManager::BasicTarget, {2, 6, 9}, 2);
  Stage& stage = Build();
  const size_t effects = RootsNamed("Burst");
  balloon.OnExplosion();
  EXPECT_EQ(RootsNamed("Burst"), effects + 1);
  ASSERT_NE(balloon.SplashMask(), nullptr);
  engine::Object& splash = balloon.SplashMask()->GetObject();
  EXPECT_EQ(splash.GetParent(), &stage.GetObject());
  // The splash keeps the balloon's x and z, here 2 and 9, but takes its height from the aim's
  // spawn point instead of the balloon's 6.
  const glm::vec3 at = splash.GetWorldPosition();
  EXPECT_FLOAT_EQ(at.x, 2);
  EXPECT_FLOAT_EQ(at.y, Stages().AimSpawnpoint().y) << "on the playfield, however high the balloon";
  EXPECT_FLOAT_EQ(at.z, 9);
  EXPECT_EQ(splash.GetLocalScale(), glm::vec3(0)) << "grows from nothing";
  RunSeconds(0.2f);
  EXPECT_NEAR(splash.GetLocalScale().x, 0.5f, 1e-5f) << "to a quarter of the balloon's scale";
  // The balloon stays, gone from sight and from the physics.
  EXPECT_TRUE(balloon.IsInactived());
  // Hiding is done by scaling the display to zero, so the object remains and its splash can still
  // be reached through it.
  EXPECT_EQ(balloon._display->GetLocalScale(), glm::vec3(0));
  EXPECT_FALSE(balloon._collider->IsEnabled());
  EXPECT_TRUE(balloon._rigidbody->IsKinematic());
  EXPECT_EQ(stage.ActiveTargetCount(), 0);
}

TEST_F(Balloon, TheSplashIsAlwaysOpaqueAndTheBurstBrighter) {
  for (float alpha : {0.0f, 0.3f, 1.0f}) {
    SCOPED_TRACE(::testing::Message() << "opColor alpha " << alpha);
    auto& pairs = Container().Resolve<GameSettings::Settings>().colorPairs;
    // Every pair is overwritten, so it does not matter which one is active. This happens before
    // the balloons are made and activated.
    for (ColorPair& pair : pairs) pair.opColor = {0.5f, 0.4f, 0.8f, alpha};
    made_.clear();
    Target& basic = Add(&ResourceManager::BasicTarget, {-3, 3, 9});
    Target& dark = Add(&ResourceManager::DarkTarget, {3, 3, 9});
    Build();
    EXPECT_EQ(basic.MainColor(), Pair().opColor);
    basic.OnExplosion();
    dark.OnExplosion();
    const glm::vec4 tint = basic.SplashMask()->_spriteRenderer->color;
    EXPECT_EQ(tint.a, 1.0f);
    // Dividing by the red that was set gives back the brightness factor. A red of 0.475 means
    // 0.95, and then green must be 0.38 and blue 0.76; separate factors per channel would shift
    // the hue.
    const float r = tint.r / 0.5f;
    EXPECT_GE(r, 0.9f - 1e-6f);
    EXPECT_LE(r, 1.0f + 1e-6f);
    EXPECT_NEAR(tint.g, 0.4f * r, 1e-5f) << "one factor for all three channels";
    EXPECT_NEAR(tint.b, 0.8f * r, 1e-5f);
    EXPECT_EQ(dark.SplashMask()->_spriteRenderer->color, glm::vec4(0, 0, 0, 1));
  }
}

TEST_F(Balloon, EachKindBurstsItsOwnWay) {
  Target& basic = Add(&ResourceManager::BasicTarget, {-4, 3, 9});
  Target& bomb = Add(&ResourceManager::BombTarget, {4, 3, 12});
  Target& dark = Add(&ResourceManager::DarkTarget, {-4, 3, 14});
  // A link balloon only comes from designed stages: take one from the catalogue's stage 1-0.
  Stage& designed = *Catalogue().GetStage(1, 0);
  // Moved far along z, so the designed stage's balloons stand apart from the three under test.
  designed.GetObject().SetWorldPosition({0, 0, 40});
  Target* link = nullptr;
  std::vector<Target*> inDesigned;
  designed.GetObject().GetComponentsInChildren(inDesigned);
  for (Target* t : inDesigned)
    if (t->Type() == BalloonTypes::Link) link = t;
  ASSERT_NE(link, nullptr);
  designed.ActivateStage();
  Stage& stage = Build();

  // Both counts are taken after the two stages are active, so the differences below come from the
  // bursts alone.
  const size_t bursts = RootsNamed("Burst"), bombs = RootsNamed("Bomb");
  basic.OnExplosion();
  EXPECT_EQ(RootsNamed("Burst"), bursts + 1);
  bomb.OnExplosion();
  EXPECT_EQ(bomb.SplashMask(), nullptr) << "a bomb leaves no splash";
  EXPECT_EQ(RootsNamed("Bomb"), bombs + 1);
  EXPECT_EQ(RootsNamed("Burst"), bursts + 1) << "and no burst effect";
  dark.OnExplosion();
  EXPECT_EQ(RootsNamed("Burst"), bursts + 2);
  EXPECT_NE(dark.SplashMask(), nullptr);
  EXPECT_EQ(stage.ActiveTargetCount(), 0) << "three counted, the dark one not";
  // The combo does rise for the dark balloon: basic, bomb and dark make 3.
  EXPECT_EQ(stage.ComboCount(), 3);

  // Compared relatively, since the number of balloons in this stage comes from the assets.
  const int linkCount = designed.ActiveTargetCount();
  link->OnExplosion();
  EXPECT_EQ(link->SplashMask(), nullptr);
  EXPECT_EQ(RootsNamed("Burst"), bursts + 2) << "a link balloon bursts silently";
  EXPECT_EQ(designed.ActiveTargetCount(), linkCount - 1) << "but its stage is told";
  EXPECT_EQ(link->_display->GetLocalScale(), glm::vec3(0));
}

TEST_F(Balloon, BombsChainOneAfterAnother) {
  // 2 apart: each blast (0.6 × radius 3 at scale 1, plus the neighbour's 0.5) reaches the next
  // bomb but not the one after it. The dark balloon at the end bursts black; the far one stays.
  std::vector<Target*> chain;
  // The bombs stand at x -3, -1, 1 and 3. With a reach of 1.8 + 0.5 = 2.3, a blast covers a gap of
  // 2 but not one of 4, and the far balloon at 9 is 6 away from the last bomb.
  for (int i = 0; i < 4; ++i)
    chain.push_back(&Add(&ResourceManager::BombTarget, {-3.0f + 2.0f * i, 3, 12}));
  Target& dark = Add(&ResourceManager::DarkTarget, {5, 3, 12});
  Target& far = Add(&ResourceManager::BasicTarget, {9, 3, 12});
  Stage& stage = Build();
  std::vector<BalloonTypes> popped;
  auto watch =
      PlayEvents::Of(Scene()).popped.Subscribe([&](BalloonTypes type) { popped.push_back(type); });
  // Slots 0 to 3 are the bombs and slot 4 is the dark balloon. A slot left at -1 means it never
  // burst, which then fails the comparison with its predecessor.
  std::vector<double> burstAt(5, -1);
  const double start = Now();
  chain[0]->OnExplosion();
  burstAt[0] = 0;
  for (int frame = 0; frame < 180; ++frame) {
    Frame();
    for (size_t i = 1; i < 4; ++i)
      if (burstAt[i] < 0 && chain[i]->IsInactived()) burstAt[i] = Now() - start;
    if (burstAt[4] < 0 && dark.IsInactived()) burstAt[4] = Now() - start;
  }
  for (size_t i = 1; i < 5; ++i) {
    EXPECT_GT(burstAt[i], burstAt[i - 1] + 0.1) << "balloon " << i << " bursts after " << i - 1;
    EXPECT_LT(burstAt[i], burstAt[i - 1] + 0.7) << "within the blast's growth";
  }
  EXPECT_FALSE(far.IsInactived());
  ASSERT_NE(dark.SplashMask(), nullptr);
  EXPECT_EQ(dark.SplashMask()->_spriteRenderer->color, glm::vec4(0, 0, 0, 1));
  EXPECT_EQ(stage.ComboCount(), 5) << "every burst of the chain is reported and chains the combo";
  const std::vector<BalloonTypes> chainOrder{BalloonTypes::Bomb, BalloonTypes::Bomb,
                                             BalloonTypes::Bomb, BalloonTypes::Bomb,
                                             BalloonTypes::Dark};
  EXPECT_EQ(popped, chainOrder) << "each burst of the chain is told, in order, once";
  EXPECT_EQ(stage.ActiveTargetCount(), 1);
  RunSeconds(2.0f);
  EXPECT_EQ(RootsNamed("Bomb"), 0u) << "blasts remove themselves";
}

// Below -10 or above 9 a balloon has left the playfield (fallen, or knocked up out of sight and
// reach) and bursts by itself, once.
TEST_F(Balloon, LeavingThePlayfieldBelowMinusTenOrAboveNineBurstsOnce) {
  struct Case {
    float y;
    bool bursts;
  };
  // Both limits are exclusive: -10 and 9 themselves still belong to the playfield, and a hundredth
  // beyond either one bursts.
  for (const Case& c : {Case{-10.0f, false}, Case{-10.01f, true}, Case{-25.0f, true},
                        Case{9.0f, false}, Case{9.01f, true}, Case{40.0f, true}}) {
    SCOPED_TRACE(::testing::Message() << "y " << c.y);
    made_.clear();
    Target& balloon = Add(&ResourceManager::BasicTarget, {0, c.y, 30});
    Stage& stage = Build();
    // Many frames pass here while the balloon is still out of bounds, so a burst repeated on each
    // frame would push the combo past 1.
    RunSeconds(0.5f);
    EXPECT_EQ(balloon.IsInactived(), c.bursts);
    EXPECT_EQ(stage.ActiveTargetCount(), c.bursts ? 0 : 1) << "reported once at most";
    EXPECT_EQ(stage.ComboCount(), c.bursts ? 1 : 0);
    EXPECT_EQ(balloon.SplashMask() != nullptr, c.bursts) << "with all its effects";
  }
}

TEST_F(Balloon, ActivationCapturesScaleColourAndTheBasicMaterialLastCallWins) {
  Target& basic = Add(&ResourceManager::BasicTarget, {0, 3, 20}, 1);
  Target& bomb = Add(&ResourceManager::BombTarget, {2, 3, 20}, 1);
  // Read before Build, because activation is the step that may replace a material.
  const auto bombMaterial = bomb._display->GetComponent<engine::MeshRenderer>()->material;
  Build();
  EXPECT_EQ(basic._display->GetComponent<engine::MeshRenderer>()->material, Pair().mainMaterial);
  EXPECT_EQ(bomb._display->GetComponent<engine::MeshRenderer>()->material, bombMaterial)
      << "other kinds keep their template's material";
  // Activating a second time must overwrite the captured scale of 1 with 3.
  basic.GetObject().SetLocalScale(glm::vec3(3));
  basic.ActiveTarget();
  EXPECT_EQ(basic.OriginScale(), glm::vec3(3));
}

TEST_F(Balloon, TheBurstEffectIsSizedWithinOneAndThree) {
  struct Case {
    glm::vec3 scale;
    float expected;
  };
  // The expected sizes match the length of the scale vector held between 1 and 3: 0.1 gives about
  // 0.17 and is raised to 1, 1 gives about 1.73 and stays, 9 gives about 15.6 and is cut to 3.
  for (const Case& c : {Case{glm::vec3(0.1f), 1.0f}, Case{glm::vec3(1.0f), std::sqrt(3.0f)},
                        Case{glm::vec3(9.0f), 3.0f}}) {
    TargetExplosionParticle& effect = Catalogue().TargetExplosionParticle();
    const glm::vec4 colour{0.2f, 0.4f, 0.6f, 1.2f};
    effect.Draw(c.scale, {1, 2, 3}, colour);
    EXPECT_NEAR(effect.GetObject().GetLocalScale().x, c.expected, 1e-5f);
    // The effect sits 0.3 further along z than the position passed in, so 3 becomes 3.3.
    EXPECT_EQ(effect.GetObject().GetWorldPosition(), glm::vec3(1, 2, 3.3f));
    EXPECT_EQ(effect.mainParticle->startColor, colour);
    EXPECT_EQ(effect.subParticle->startColor, colour);
  }
}

TEST_F(Balloon, SplashesFadeWithTheStageColourAtAStageClear) {
  Target& basic = Add(&ResourceManager::BasicTarget, {0, 3, 20});
  Target& dark = Add(&ResourceManager::DarkTarget, {3, 3, 20});
  Target& untouched = Add(&ResourceManager::BasicTarget, {-3, 3, 20});
  Stage& stage = Build();
  basic.OnExplosion();
  dark.OnExplosion();
  RunSeconds(0.2f);
  const size_t effects = RootsNamed("SplashDisappear");
  stage.DisappearSplash();
  EXPECT_EQ(RootsNamed("SplashDisappear"), effects + 2) << "one per splash; none without";
  EXPECT_EQ(untouched.SplashMask(), nullptr);
  const glm::vec3 op(Pair().opColor);
  for (engine::Object* root : Scene().GetRoots()) {
    if (root->GetName() != "SplashDisappear") continue;
    const auto& keys = root->GetComponent<engine::ParticleSystem>()->colorOverLifetime.ColorKeys();
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_EQ(keys[0].color, op) << "the stage's colour, for the dark splash too";
    EXPECT_EQ(keys[1].color, op * 2.0f);
    // Both burst balloons have scale 1, so their splashes are equally large and the basic one can
    // stand for the dark one too.
    EXPECT_EQ(root->GetLocalScale(), basic.SplashMask()->GetObject().GetLocalScale());
  }
  RunSeconds(0.4f);
  const float halfway = basic.SplashMask()->_spriteRenderer->color.a;
  // Halfway through a quartic ease-in only 0.5^4, about 0.06, of the alpha is gone, leaving about
  // 0.94. A linear fade would be near 0.5 and fail here.
  EXPECT_GT(halfway, 0.8f) << "a quartic ease-in starts slowly";
  RunSeconds(0.5f);
  EXPECT_EQ(basic.SplashMask()->_spriteRenderer->color.a, 0.0f);
  EXPECT_EQ(dark.SplashMask()->_spriteRenderer->color.a, 0.0f);
}

}  // namespace
}  // namespace game::testing
