/*
 * Checks what the player sees during play: the combo text, the two-segment stage bar, which
 * screens show in which game state, and the mission box. The tests on the InGameDisplay fixture
 * take the live components from the game's container, trigger them by a direct call or by emitting
 * a game state, and then step frames until the animation reaches the moment to check. Results that
 * come with the call itself are checked before any frame runs. The mission box test needs no
 * composed game and wires its component by hand in an empty scene.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "../world/WorldFixture.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/core/GameSettings.h"
#include "game/ui/MissionBoxUI.h"
#include "game/ui/StageProgress.h"

namespace game::testing {
namespace {

// Shortcuts to the displays under test. Each call resolves from the container again, so nothing is
// held between steps. ComboScale reads only x and lets it stand for the whole scale.
class InGameDisplay : public WorldTest {
 protected:
  InGameUI& Display() { return Container().Resolve<InGameUI>(); }
  CommonUI& Common() { return Container().Resolve<CommonUI>(); }
  StageProgress& Bar() { return *Common()._progress; }
  engine::Text& Combo() { return *Display()._comboText; }
  float ComboScale() { return Combo().GetObject().GetLocalScale().x; }
};

// The expected values follow one rule: the pop is 1 + count / 10, capped at 2, and the text
// settles 0.2 below it. Count 5 pops to 1.5 and settles at 1.3; counts 10 and 25 both reach the
// cap and settle at 1.8.
TEST_F(InGameDisplay, TheComboTextPopsAndSettlesByTheChainLength) {
  struct Case {
    int cnt;
    float pop, settle;
  };
  for (const Case& c :
       {Case{1, 1.1f, 0.9f}, Case{5, 1.5f, 1.3f}, Case{10, 2.0f, 1.8f}, Case{25, 2.0f, 1.8f}}) {
    SCOPED_TRACE(::testing::Message() << "combo " << c.cnt);
    Display().ComboReaction(c.cnt);
    EXPECT_EQ(Combo().text, "combo " + std::to_string(c.cnt));
    // No frame has run yet, so the call itself must set the scale to zero. This holds for each
    // case because the previous text has fully faded; a text still showing would be punched from
    // its current scale instead.
    EXPECT_EQ(ComboScale(), 0.0f);
    RunSeconds(0.1f);
    EXPECT_NEAR(ComboScale(), c.pop, 1e-4f);
    EXPECT_EQ(Combo().color.a, 1.0f);
    RunSeconds(0.1f);
    EXPECT_NEAR(ComboScale(), c.settle, 1e-4f);
    // Now 1.1 s after the burst, the fade must be under way but not finished. The next wait brings
    // the total to 2.1 s, just past its end.
    RunSeconds(0.9f);
    EXPECT_GT(Combo().color.a, 0.0f);
    EXPECT_LT(Combo().color.a, 1.0f);
    RunSeconds(1.0f);
    EXPECT_EQ(Combo().color.a, 0.0f) << "faded by 2.0 s";
  }
}

// In a chain the text stays on screen: a burst while it shows kills the running sequence where
// it stands and punches the text up from there to the new pop, then settles it, without ever
// dropping it to nothing in between.
TEST_F(InGameDisplay, ABurstInAChainPunchesTheShowingComboText) {
  struct Case {
    const char* name;
    float after;  // seconds since the previous burst
  };
  for (const Case& c : {Case{"mid-pop", 0.15f}, Case{"settled and fading", 0.6f}}) {
    SCOPED_TRACE(c.name);
    RunSeconds(2.1f);  // the last case's text has faded
    Display().ComboReaction(3);
    // Count 3 pops to 1.3 by 0.1 s and settles at 1.1 by 0.2 s. A wait of 0.15 s therefore lands
    // while the scale is still moving, and 0.6 s lands after it has come to rest.
    RunSeconds(c.after);
    const float before = ComboScale();
    ASSERT_GT(before, 1.0f);
    Display().ComboReaction(4);
    EXPECT_EQ(ComboScale(), before) << "punched from where it stands";
    float least = before;
    // Eighteen frames are 0.3 s, enough for the punch and the settling. The scale is sampled after
    // each frame so that a brief dip cannot go unnoticed.
    for (int i = 0; i < 18; ++i) {
      RunSeconds(1.0f / 60.0f);
      least = std::min(least, ComboScale());
      if (i == 0) {
        EXPECT_EQ(Combo().color.a, 1.0f) << "fully shown again";
      }
    }
    // Count 4 settles at 1.2, so the scale may go no lower than the smaller of that and its
    // starting point. From a settled 1.1 the floor is 1.1; from anything above 1.2 it is 1.2.
    EXPECT_GE(least, std::min(before, 1.2f) - 1e-4f) << "never vanishes in a chain";
    EXPECT_NEAR(ComboScale(), 1.2f, 1e-3f) << "settles for the new count";
    EXPECT_EQ(Combo().text, "combo 4");
  }
}

// The stage must be set before the state is emitted, because the emission is what redraws the bar.
// The expected colour is read afterwards, so that it belongs to stage 6. Both fills start at width
// 0 and keep their height of 31.
TEST_F(InGameDisplay, TheBarIsRedrawnEmptyInTheNewStageColours) {
  Data().CurrentStage(6);
  Manager().gameStateSubject.Emit(GameStates::Lobby);
  const glm::vec4 main = Manager().ActiveColorPair()->mainColor;
  EXPECT_EQ(Bar()._fromStage->text, "6");
  EXPECT_EQ(Bar()._toStage->text, "7");
  EXPECT_EQ(Bar()._toStage->color, main);
  EXPECT_EQ(Bar()._fromImage->color, main);
  EXPECT_EQ(Bar()._toImage->color, glm::vec4(1));
  for (auto* fill : {Bar()._progress_1.Get(), Bar()._progress_2.Get()})
    EXPECT_EQ(fill->size, glm::vec2(0, 31));
  EXPECT_EQ(Bar()._progress_image_1->color, main);
  EXPECT_EQ(Bar()._progress_image_2->color, main);
  EXPECT_TRUE(Common().GetObject().IsActiveSelf());
  EXPECT_FALSE(Display().GetObject().IsActiveSelf()) << "no in-game display in the lobby";
}

// A full segment is 242 wide, so half progress gives 121 and a quarter gives 60.5. Each 0.6 s wait
// lets the fill finish moving before it is measured.
TEST_F(InGameDisplay, OnlyTheSecondSubStagesClearMarksTheNextStage) {
  const glm::vec4 main = Manager().ActiveColorPair()->mainColor;
  Common().OnProgressChange(0, 1.0f, true);
  RunSeconds(0.6f);
  EXPECT_NEAR(Bar()._progress_1->size.x, 242.0f, 1e-3f);
  // The clear flag was true here as well, but with index 0 it leaves the next stage's marker
  // white. Only the clear of the second segment swaps the marker to the main colour and its label
  // to white.
  EXPECT_EQ(Bar()._toImage->color, glm::vec4(1)) << "the next stage is not reached yet";
  Common().OnProgressChange(1, 0.5f, false);
  RunSeconds(0.6f);
  EXPECT_NEAR(Bar()._progress_2->size.x, 121.0f, 1e-3f);
  Common().OnProgressChange(1, 1.0f, true);
  RunSeconds(0.6f);
  EXPECT_NEAR(Bar()._progress_2->size.x, 242.0f, 1e-3f);
  EXPECT_EQ(Bar()._toImage->color, main);
  EXPECT_EQ(Bar()._toStage->color, glm::vec4(1));
  // Any index other than 0 drives the second segment.
  Bar().IncressProgress(7, 0.25f);
  // The second segment shrinks from 242 to 60.5, so progress can also go down, while the first
  // stays full.
  RunSeconds(0.6f);
  EXPECT_NEAR(Bar()._progress_2->size.x, 60.5f, 1e-3f);
  EXPECT_NEAR(Bar()._progress_1->size.x, 242.0f, 1e-3f);
}

TEST_F(InGameDisplay, VisibilityFollowsTheGameState) {
  struct Case {
    GameStates state;
    bool common, inGame;
  };
  for (const Case& c :
       {Case{GameStates::GameLoading, false, false}, Case{GameStates::InGame, true, true},
        Case{GameStates::Result, true, false}, Case{GameStates::InGameNext, true, true},
        Case{GameStates::Lobby, true, false}}) {
    SCOPED_TRACE(std::string(ToString(c.state)));
    // Switched on before each emission, so that finding it off afterwards proves the state change
    // hid it.
    Display()._celebration->GetObject().SetActive(true);
    Manager().gameStateSubject.Emit(c.state);
    EXPECT_EQ(Common().GetObject().IsActiveSelf(), c.common);
    EXPECT_EQ(Display().GetObject().IsActiveSelf(), c.inGame);
    EXPECT_FALSE(Display()._celebration->GetObject().IsActiveSelf());
  }
  // The loop ended in the lobby, so this is a fresh entry into play. No frame runs before the
  // check: the sub-state has to be reached within the emission.
  Manager().gameStateSubject.Emit(GameStates::InGame);
  EXPECT_EQ(Manager().SubGameState(), SubGameStates::InGame_Play) << "the display starts play";
}

TEST(MissionBox, ShowsTheScoreAgainstTheTarget) {
  engine::Scene scene;
  engine::Object& box = scene.CreateObject("Box");
  auto& ui = box.AddComponent<MissionBoxUI>();
  ui._title = scene.CreateObject("Title", &box).AddComponent<engine::Text>();
  ui._score = scene.CreateObject("Score", &box).AddComponent<engine::Text>();
  ui._succesImage = scene.CreateObject("Success", &box).AddComponent<engine::Image>();
  ui._failImage = scene.CreateObject("Fail", &box).AddComponent<engine::Image>();
  // Starts hidden so that Initialize has to show the box itself.
  box.SetActive(false);
  ui.Initialize("Burst them all", 5);
  EXPECT_TRUE(box.IsActiveSelf());
  EXPECT_EQ(ui._title->text, "Burst them all");
  EXPECT_EQ(ui._score->text, "0 / 5");
  EXPECT_EQ(ui._score->color, glm::vec4(1));
  EXPECT_FALSE(ui._succesImage->GetObject().IsActiveSelf());
  EXPECT_FALSE(ui._failImage->GetObject().IsActiveSelf());
  // Only the score is passed; the target of 5 is kept from Initialize.
  ui.DrawScore(3);
  EXPECT_EQ(ui._score->text, "3 / 5");
  ui.DrawSucces();
  EXPECT_EQ(ui._score->color, glm::vec4(28 / 255.0f, 244 / 255.0f, 58 / 255.0f, 1));
  EXPECT_TRUE(ui._succesImage->GetObject().IsActiveSelf());
  EXPECT_FALSE(ui._failImage->GetObject().IsActiveSelf());
  for (int i = 0; i < 15; ++i) scene.Frame(kFrame);  // 0.25 s: past the 1.5 pop, settling
  EXPECT_GT(ui._succesImage->GetObject().GetLocalScale().x, 1.0f);
  // Thirty frames, 0.5 s in all, bring the success image back to exactly its normal size.
  for (int i = 0; i < 15; ++i) scene.Frame(kFrame);
  EXPECT_EQ(ui._succesImage->GetObject().GetLocalScale(), glm::vec3(1));
  // Drawing a failure does not clear an earlier success. DrawDefault is the call that hides both
  // images and turns the score white again.
  ui.DrawFail();
  EXPECT_EQ(ui._score->color, glm::vec4(242 / 255.0f, 72 / 255.0f, 44 / 255.0f, 1));
  EXPECT_TRUE(ui._failImage->GetObject().IsActiveSelf());
  EXPECT_TRUE(ui._succesImage->GetObject().IsActiveSelf()) << "left as it was";
  ui.DrawDefault();
  EXPECT_EQ(ui._score->color, glm::vec4(1));
  EXPECT_FALSE(ui._succesImage->GetObject().IsActiveSelf());
  EXPECT_FALSE(ui._failImage->GetObject().IsActiveSelf());
}

}  // namespace
}  // namespace game::testing
