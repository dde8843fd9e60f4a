#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../world/WorldFixture.h"
#include "engine/assets/Curve.h"
#include "engine/physics/RigidBody.h"
#include "engine/ui/RectTransform.h"
#include "game/darts/Dart.h"
#include "game/ui/StageProgress.h"
#include "game/world/TargetSplashMask.h"

namespace game::testing {
namespace {

class StageRuntime : public WorldTest {
 protected:
  // A generated stage of `basic` basic and `darks` dark balloons, then play.
  Stage& PlayGenerated(int basic, int darks) {
    // The constant curves must be in place before PlayStage, since the stage is generated from
    // them. With no bombs, the stage holds only the basic and dark balloons asked for.
    StageManager& stages = Stages();
    stages._maxSizeCurve = engine::Curve::Constant(2);
    stages._minSizeCurve = engine::Curve::Constant(1);
    stages._balloonCountCurve = engine::Curve::Constant(static_cast<float>(basic));
    stages._bombCountCurve = engine::Curve::Constant(0);
    stages._darkCountCurve = engine::Curve::Constant(static_cast<float>(darks));
    PlayStage(40);
    return Active();
  }
};

TEST_F(StageRuntime, ProgressCountsOnlyBalloonsThatAreNotDark) {
  Stage& stage = PlayGenerated(5, 2);
  EXPECT_EQ(stage.OriginActiveTargetCount(), 5);
  EXPECT_FLOAT_EQ(stage.Progress(), 0.0f);
  const std::vector<Target*> darks = Balloons(stage, true);
  ASSERT_EQ(darks.size(), 2u);
  darks[0]->OnExplosion();
  EXPECT_FLOAT_EQ(stage.Progress(), 0.0f) << "a dark burst leaves the progress";
  EXPECT_EQ(stage.ComboCount(), 1) << "but takes part in the combo";
  const std::vector<Target*> basic = Balloons(stage, false);
  // Five basic balloons make each burst worth 1/5, and the dark one burst earlier adds nothing to
  // either side of the fraction.
  const float expected[] = {0.2f, 0.4f, 0.6f, 0.8f, 1.0f};
  for (size_t i = 0; i < basic.size(); ++i) {
    basic[i]->OnExplosion();
    EXPECT_NEAR(stage.Progress(), expected[i], 1e-6f) << "after burst " << i + 1;
  }
  // The bar follows: the first segment is tweened to the full width over 0.5 s.
  RunSeconds(0.6f);
  // The 0.6 s run above outlasts the 0.5 s tween, so the widths read here are final. Full progress
  // fills only the first segment; the second stays at zero width.
  auto* bar = Container().Resolve<CommonUI>()._progress.Get();
  ASSERT_NE(bar, nullptr);
  EXPECT_NEAR(bar->_progress_1->size.x, 242.0f, 1e-3f);
  EXPECT_FLOAT_EQ(bar->_progress_2->size.x, 0.0f);
}

// A blast-pushed block or a flung carrier can knock a balloon away at tens of metres a second;
// balloons float without gravity, so one knocked past the playfield's side or back behind the
// camera would rest there out of sight and reach, and the stage could never be cleared. It
// bursts by itself instead, and the sub-stage clears; a nudge that keeps it on the field does not.
TEST_F(StageRuntime, TheLastBalloonKnockedOffThePlayfieldStillClearsTheSubStage) {
  struct Case {
    const char* name;
    glm::vec3 knock;  // velocity change, metres per second
    bool clears;
  };
  for (const Case& c :
       {Case{"sideways", {30, 0, 0}, true}, Case{"the other side", {-30, 0, 0}, true},
        Case{"back past the camera", {0, 0, -30}, true}, Case{"a nudge", {0.5f, 0, 0}, false}}) {
    SCOPED_TRACE(c.name);
    Stage& stage = PlayGenerated(3, 0);
    ASSERT_EQ(Manager().SubStageIdx(), 0);
    std::vector<Target*> basic = Balloons(stage, false);
    ASSERT_EQ(basic.size(), 3u);
    Target* last = nullptr;
    for (Target* t : basic)
      if (!last && t->_rigidbody) last = t;
    ASSERT_NE(last, nullptr);
    for (Target* t : basic)
      if (t != last) t->OnExplosion();
    last->_rigidbody->AddForce(c.knock, engine::ForceMode::kVelocityChange);
    // Until the clear (the stage object goes with the sweep that follows it), 4 s at most.
    const double start = Now();
    while (Manager().SubStageIdx() == 0 && Now() - start < 4) Frame();
    EXPECT_EQ(Manager().SubStageIdx(), c.clears ? 1 : 0) << "the sub-stage's clear";
    EXPECT_EQ(last->IsInactived(), c.clears);
    RunSeconds(3.0f);  // the sweep and the next sub-stage, before the next case's stage
  }
}

TEST_F(StageRuntime, BurstsWithinTwoSecondsChainTheCombo) {
  Stage& stage = PlayGenerated(6, 0);
  const std::vector<Target*> b = Balloons(stage, false);
  std::vector<int> combos;
  // Each gap is the wait before a burst. The window restarts with every burst: the third comes 3.8
  // s after the first but 1.9 s after the second, so it still chains. The 2.1 s gap breaks the
  // chain and that burst counts as 1 again.
  const float gaps[] = {0.0f, 1.9f, 1.9f, 2.1f, 0.5f};
  for (size_t i = 0; i < 5; ++i) {
    RunSeconds(gaps[i]);
    b[i]->OnExplosion();
    combos.push_back(stage.ComboCount());
  }
  EXPECT_EQ(combos, (std::vector<int>{1, 2, 3, 1, 2}));
  // Running out of time does not reset the count; only the remaining time drops below zero. The
  // next burst is what starts again from 1.
  RunSeconds(5.0f);
  EXPECT_EQ(stage.ComboCount(), 2) << "the chain's length stays until the next burst";
  EXPECT_LT(stage.ComboTime(), 0.0f);
}

TEST_F(StageRuntime, OneClearReportPerStageObjectAndOnlyInPlay) {
  // The dark balloon is needed later: once both basic ones are gone, it is the only one left to
  // burst in play.
  Stage& stage = PlayGenerated(2, 1);
  Listen();
  const std::vector<Target*> b = Balloons(stage, false);
  Manager().subGameStateSubject.Emit(SubGameStates::InGame_Prepare);
  // Drops what was heard so far, including the InGame_Prepare just emitted by the test, so that it
  // cannot be mistaken for the one the clear causes.
  heard_.clear();
  b[0]->OnExplosion();
  b[1]->OnExplosion();
  EXPECT_EQ(stage.ActiveTargetCount(), 0);
  EXPECT_FALSE(stage.Cleared()) << "no clear outside play";
  Manager().subGameStateSubject.Emit(SubGameStates::InGame_Play);
  RunSeconds(1.0f);
  EXPECT_FALSE(stage.Cleared()) << "nor later, without another burst";
  EXPECT_EQ(Manager().SubStageIdx(), 0);
  Balloons(stage, true)[0]->OnExplosion();  // the next burst in play reports the clear
  EXPECT_TRUE(stage.Cleared());
  EXPECT_EQ(Manager().SubStageIdx(), 1);
  ASSERT_NE(Find("InGame_Prepare", 1), nullptr) << "the display leaves play";
  // Put play back and burst again: the stage object has reported its clear already.
  Manager().subGameStateSubject.Emit(SubGameStates::InGame_Play);
  // Marks where the second search begins; the InGame_Prepare of the first clear lies before it and
  // would otherwise be found again.
  const size_t before = heard_.size();
  b[0]->OnExplosion();                               // a burst balloon stays burst
  stage.OnTargetRemoved(*Balloons(stage, true)[0]);  // the count stays 0: clear again, but once
  EXPECT_EQ(Manager().SubStageIdx(), 1);
  EXPECT_EQ(Find("InGame_Prepare", before), nullptr);
}

TEST_F(StageRuntime, TheDartLookRisesEveryThreeChainedBursts) {
  // Six of the eight balloons are burst, so the stage is never cleared during the loop and stays
  // in play.
  Stage& stage = PlayGenerated(8, 0);
  const std::vector<Target*> b = Balloons(stage, false);
  struct Case {
    int bursts;
    const char* look;
  };
  // Carried over from case to case, so bursts add up: two, then three more, then one more. No time
  // is run between them, which keeps the chain whole. The look is the combo divided by three,
  // rounded down, plus one: 5 gives Dart 2 and 6 gives Dart 3.
  int burst = 0;
  for (const Case& c :
       {Case{0, "Dart 1"}, Case{2, "Dart 1"}, Case{5, "Dart 2"}, Case{6, "Dart 3"}}) {
    while (burst < c.bursts) b[static_cast<size_t>(burst++)]->OnExplosion();
    ASSERT_EQ(stage.ComboCount(), c.bursts);
    stage.SpawnNewDart();
    ASSERT_NE(stage.ActiveDart(), nullptr);
    EXPECT_EQ(stage.ActiveDart()->GetObject().GetName(), c.look) << "combo " << c.bursts;
  }
  // One dart was spawned per case, and spawning the next does not take the earlier ones off the
  // count.
  EXPECT_EQ(stage.ActiveDartCount(), 4);
}

TEST_F(StageRuntime, DartsGoOneByOneOverPointEightSecondsAndAreForgottenAtOnePointThree) {
  Stage& stage = PlayGenerated(3, 0);
  std::vector<engine::Ref<Dart>> darts;
  for (int i = 0; i < 4; ++i) {
    stage.SpawnNewDart();
    darts.emplace_back(stage.ActiveDart());
  }
  const double start = Now();
  stage.RemoveDarts();
  // -1 means not seen to go yet, so a dart that is never destroyed fails the comparison below
  // instead of passing as 0.
  std::vector<double> gone(4, -1);
  double forgotten = -1;
  EXPECT_FALSE(darts[0]) << "the first dart goes at once";
  // Recorded by hand because the first dart is gone before any frame has run.
  gone[0] = 0;
  while (Now() - start < 2.0) {
    Frame();
    for (size_t i = 0; i < 4; ++i)
      if (gone[i] < 0 && !darts[i]) gone[i] = Now() - start;
    if (forgotten < 0 && stage.ActiveDartCount() == 0) forgotten = Now() - start;
  }
  // Four darts share 0.8 s, which gives steps of 0.2 s. The stage keeps counting them until 1.3 s,
  // well after the last has gone. Times are only sampled after a frame, hence the tolerance of one
  // and a half frames.
  const double expected[] = {0, 0.2, 0.4, 0.6};
  for (size_t i = 0; i < 4; ++i) EXPECT_NEAR(gone[i], expected[i], 1.5 * kFrame) << "dart " << i;
  EXPECT_NEAR(forgotten, 1.3, 1.5 * kFrame);
  EXPECT_EQ(stage.ActiveDart(), nullptr) << "a destroyed dart counts as none";
}

TEST_F(StageRuntime, RetiringAStageTakesItsDartsObstaclesAndSplashesAlong) {
  Stage& stage = PlayGenerated(3, 0);
  stage.SpawnNewDart();
  engine::Ref<Dart> dart(stage.ActiveDart());
  Target& burst = *Balloons(stage, false)[0];
  burst.OnExplosion();
  ASSERT_NE(burst.SplashMask(), nullptr);
  // Taken while the splash is alive; a plain pointer could not tell afterwards whether the object
  // was destroyed.
  engine::Ref<engine::Object> splash(&burst.SplashMask()->GetObject());
  EXPECT_EQ(splash->GetParent(), &stage.GetObject()) << "the splash moves under the stage";
  const std::vector<NonTarget*> present = stage.NonTargets();
  std::vector<engine::Ref<NonTarget>> obstacles(present.begin(), present.end());
  // Without this check the loop over the obstacles at the end could pass by having nothing to look
  // at.
  ASSERT_FALSE(obstacles.empty());
  // From the Emit below on, the references stage and burst point to destroyed objects; only the
  // Refs may be asked.
  engine::Ref<Stage> old(stage);
  Manager().gameStateSubject.Emit(GameStates::Lobby);  // prepares a new stage, retires this one
  EXPECT_FALSE(old);
  EXPECT_FALSE(dart) << "darts are destroyed although never removed";
  EXPECT_FALSE(splash);
  for (const auto& o : obstacles) EXPECT_FALSE(o);
  ASSERT_NE(Manager().ActiveStage(), nullptr);
}

}  // namespace
}  // namespace game::testing
