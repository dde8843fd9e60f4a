/*
 * Plays the passage from one sub-stage to the next and from the last one to the result, and checks
 * the moment at which each step comes. BurstAllCounted clears a sub-stage at a known time; Until
 * then runs frames until a condition holds and gives the seconds since that time, so its checks
 * must follow one another in the order of the events. Listen starts recording states with their
 * times in heard_, and Find looks them up there. The other two tests look at what the roller
 * leaves behind and at the picture shown for a clear.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "../world/WorldFixture.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "game/darts/Dart.h"
#include "game/world/Roller.h"
#include "game/world/RollerHead.h"
#include "game/world/TargetSplashMask.h"

namespace game::testing {
namespace {

// A condition is looked at once per frame, so a change may be seen up to one frame late; the half
// frame is margin.
constexpr double kTolerance = 1.5 * kFrame;

class StageFlow : public WorldTest {
 protected:
  // Frames until `condition` holds; the time since `since`, or -1 after `limit` seconds.
  double Until(const std::function<bool()>& condition, double since, double limit = 5) {
    // Checks before it steps, so a condition that already holds costs no frame. The limit counts
    // from `since`, not from the call.
    while (Now() - since < limit) {
      if (condition()) return Now() - since;
      Frame();
    }
    // -1 is outside the tolerance of the times checked, so a timeout fails the check.
    return condition() ? Now() - since : -1;
  }
  InGameUI& Display() { return Container().Resolve<InGameUI>(); }
  engine::Object& Roller() { return Stages()._roller->GetObject(); }
};

TEST_F(StageFlow, FirstSubStageThenRollerThenSecondThenSuccessAndResult) {
  PlayStage(0);
  Stage& first = Active();
  ASSERT_EQ(first.GetObject().GetName(), "Stage 0-0");
  first.SpawnNewDart();
  // The reference turns false once the dart is destroyed, which is how its removal is noticed.
  engine::Ref<Dart> dart(first.ActiveDart());
  Listen();

  // The last counted balloon of the first sub-stage.
  const double t0 = Now();
  BurstAllCounted(first);
  ASSERT_NE(Find("InGame_Prepare"), nullptr);
  EXPECT_DOUBLE_EQ(Find("InGame_Prepare")->time, t0) << "play stops at once";
  EXPECT_EQ(Manager().SubStageIdx(), 1);
  engine::Object& picture = Display()._celebration->GetObject();
  EXPECT_TRUE(picture.IsActiveInHierarchy());
  EXPECT_EQ(picture.GetComponent<engine::Image>()->sprite, Display()._oneshotSprite)
      << "one dart cleared it";

  engine::Ref<Stage> firstRef(first);
  engine::Object& title = Display()._nextStageTitle->GetObject();
  EXPECT_FALSE(title.IsActiveSelf());
  EXPECT_NEAR(Until([&] { return !dart; }, t0), 1.2, kTolerance) << "darts go at 1.2 s";
  EXPECT_TRUE(Roller().IsActiveSelf()) << "the sweep starts with the dart removal";
  EXPECT_EQ(Stages()._roller->_head->meshRenderer->material,
            Manager().ActiveColorPair()->mainMaterial);
  EXPECT_TRUE(title.IsActiveSelf());
  // An exact match, so it holds when the move lands on its end value and not while it draws near.
  EXPECT_NEAR(Until([&] { return Display()._nextStageTitle->offset.x == 540.0f; }, t0), 1.6,
              kTolerance)
      << "the title reaches the centre";
  // The sweep starts at 1.2 s, and 1.2 + 1.5 gives 2.7.
  EXPECT_NEAR(Until([&] { return !Roller().IsActiveSelf(); }, t0), 2.7, kTolerance)
      << "1.5 s of sweeping";
  EXPECT_FALSE(title.IsActiveSelf()) << "the title has left";
  EXPECT_EQ(Roller().GetWorldPosition(), glm::vec3(0, 0, 11));
  EXPECT_NEAR(Until([&] { return Find("InGame_Play") != nullptr; }, t0), 2.8, kTolerance);
  EXPECT_FALSE(firstRef) << "the first sub-stage is retired";
  Stage& second = Active();
  EXPECT_EQ(second.GetObject().GetName(), "Stage 0-1");
  EXPECT_EQ(Manager().SubGameState(), SubGameStates::InGame_Play);
  EXPECT_EQ(second.ComboCount(), 0) << "a new stage object starts afresh";

  // The last counted balloon of the second sub-stage.
  second.SpawnNewDart();
  second.SpawnNewDart();
  const std::vector<Target*> balloons = Balloons(second, false);
  // InGame_Prepare was heard once already; searching from this index finds the second one.
  const size_t heardBefore = heard_.size();
  const double t1 = Now();
  BurstAllCounted(second);
  // The index stays at 1, because this was the last sub-stage.
  EXPECT_EQ(Manager().SubStageIdx(), 1);
  ASSERT_NE(Find("InGame_Prepare", heardBefore), nullptr);
  EXPECT_NE(picture.GetComponent<engine::Image>()->sprite, nullptr);
  EXPECT_EQ(Data().CurrentStage(), 0);
  auto* splash = balloons[0]->SplashMask();
  ASSERT_NE(splash, nullptr);
  EXPECT_NEAR(Until([&] { return splash->_spriteRenderer->color.a < 1.0f; }, t1), 1.2 + kFrame,
              kTolerance)
      << "splashes fade from 1.2 s";
  EXPECT_EQ(second.ActiveDartCount(), 2) << "the removal is under way";
  EXPECT_NEAR(Until([&] { return Find("Result", heardBefore) != nullptr; }, t1), 3.0, kTolerance);
  const Heard* success = Find("InGame_Success", heardBefore);
  const Heard* result = Find("Result", heardBefore);
  ASSERT_NE(success, nullptr);
  // Both pointers lie in heard_, so their distances from its start give the order of arrival.
  EXPECT_LT(success - heard_.data(), result - heard_.data())
      << "success strictly before the result";
  EXPECT_EQ(Data().CurrentStage(), 1) << "the stored stage rises";
  EXPECT_EQ(Manager().GameState(), GameStates::Result);
  EXPECT_EQ(Manager().ActiveStage(), &second) << "the cleared stage stays behind the result";
  EXPECT_EQ(second.ActiveDartCount(), 0);
}

TEST_F(StageFlow, TheRollerShrinksLeftoverDarkBalloonsObstaclesAndSplashesWithoutCounting) {
  PlayStage(7);
  Stage& stage = Active();
  ASSERT_EQ(stage.GetObject().GetName(), "Stage 7-0");
  // An obstacle in the roller's path.
  NonTarget& block = Catalogue().GetRandomNonTarget();
  block.GetObject().SetParent(&stage.GetObject(), true);
  const std::vector<Target*> darks = Balloons(stage, true);
  ASSERT_EQ(darks.size(), 2u);
  const std::vector<Target*> counted = Balloons(stage, false);
  const double t0 = Now();
  BurstAllCounted(stage);
  const int combo = stage.ComboCount();
  // The sweep begins at 1.2 s. Waiting beyond that keeps the next wait from ending at once on a
  // roller that has not appeared yet.
  RunSeconds(1.3f);
  EXPECT_TRUE(Roller().IsActiveSelf());
  Until([&] { return !Roller().IsActiveSelf(); }, t0);
  for (Target* dark : darks) {
    EXPECT_EQ(dark->GetObject().GetLocalScale(), glm::vec3(0));
    EXPECT_FALSE(dark->IsInactived()) << "shrunk, not burst";
  }
  EXPECT_EQ(stage.ComboCount(), combo) << "nothing reported";
  EXPECT_EQ(stage.ActiveTargetCount(), 0);
  EXPECT_EQ(block.GetObject().GetLocalScale(), glm::vec3(0));
  for (Target* t : counted) EXPECT_EQ(t->SplashMask()->GetObject().GetLocalScale(), glm::vec3(0));
}

TEST_F(StageFlow, AClearWithSeveralDartsShowsAPictureOfTheList) {
  PlayStage(0);
  Active().SpawnNewDart();
  // Two darts rule out the one-dart picture, so the sprite must come from the list.
  Active().SpawnNewDart();
  BurstAllCounted(Active());
  const auto& sprites = Display()._celebrationSprites;
  const auto shown = Display()._celebration->GetObject().GetComponent<engine::Image>()->sprite;
  EXPECT_NE(std::find(sprites.begin(), sprites.end(), shown), sprites.end());
  EXPECT_EQ(Display()._celebration->size,
            glm::vec2(static_cast<float>(shown->width), static_cast<float>(shown->height)));
}

}  // namespace
}  // namespace game::testing
