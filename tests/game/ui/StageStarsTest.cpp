// The stars of a clear: how many the darts earn against the balloons, that the best of each stage
// is kept in the save (and that a save from before the stars reads as none), that the result
// screen counts them in and stores them, and that the lobby shows the current stage's best.
#include "game/ui/StageStars.h"

#include <gtest/gtest.h>

#include <string>

#include "LobbyFixture.h"
#include "engine/storage/SecureStore.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/stages/Stage.h"
#include "game/ui/InGameUI.h"
#include "game/ui/ResultUI.h"

namespace game {
namespace {

TEST(StageStars, FromTheDartsUsedAgainstTheBalloons) {
  struct Case {
    int darts, balloons;
    StarThresholds thresholds;
    int stars;
  };
  const StarThresholds standard{1.0f, 1.5f};
  for (const Case& c : {
           Case{5, 5, standard, 3},        // a dart a balloon
           Case{3, 5, standard, 3},        // combos and blasts: fewer darts than balloons
           Case{6, 5, standard, 2},        // one more
           Case{8, 5, standard, 2},        // 7.5 allowed, rounded up to whole darts
           Case{9, 5, standard, 1},        // past both
           Case{40, 5, standard, 1},       // a clear earns one however long it took
           Case{1, 0, standard, 3},        // nothing to count: nothing missed
           Case{12, 10, {1.2f, 2.0f}, 3},  // the thresholds are the designer's
           Case{13, 10, {1.2f, 2.0f}, 2},
           Case{21, 10, {1.2f, 2.0f}, 1},
           Case{0, 3, standard, 3},
       }) {
    SCOPED_TRACE(std::to_string(c.darts) + " darts, " + std::to_string(c.balloons) + " balloons");
    EXPECT_EQ(StarsFor(c.darts, c.balloons, c.thresholds), c.stars);
  }
}

using testing::LobbyTest;

class StageStarsSave : public LobbyTest {};

TEST_F(StageStarsSave, TheBestOfEachStageIsKeptAndOutOfRangeValuesReadInRange) {
  EXPECT_EQ(Data().StageStars(4), 0) << "a stage never cleared has none";
  EXPECT_EQ(Data().KeepStageStars(4, 2), 2);
  EXPECT_EQ(Data().KeepStageStars(4, 1), 2) << "a worse clear keeps the best";
  EXPECT_EQ(Data().KeepStageStars(4, 3), 3);
  EXPECT_EQ(Data().KeepStageStars(4, 7), 3) << "more than three is three";
  EXPECT_EQ(Data().StageStars(5), 0) << "each stage has its own";
  // Kept across a restart.
  Compose();
  EXPECT_EQ(Data().StageStars(4), 3);
  // A damaged or forged value reads within 0..3.
  game_.reset();
  {
    engine::SecureStore save(data_.Path());
    ASSERT_TRUE(save.SetInt("stageStars.6", 99));
    ASSERT_TRUE(save.SetInt("stageStars.7", -4));
  }
  Compose();
  EXPECT_EQ(Data().StageStars(6), 3);
  EXPECT_EQ(Data().StageStars(7), 0);
}

TEST_F(StageStarsSave, ASaveFromBeforeTheStarsReadsAsNoneAndKeepsEverythingElse) {
  game_.reset();
  testsupport::TempDir old;
  {
    // What an earlier version stored: the stage reached and the switches, no stars.
    engine::SecureStore save(old.Path());
    ASSERT_TRUE(save.SetInt("currentStage", 12));
    ASSERT_TRUE(save.SetBool("disabledSound", true));
  }
  testsupport::GameConfig config = testsupport::RealAssetsConfig(old.Path());
  config.sceneFile = sceneFile_;
  config.browser = &browser_;
  game_ = testsupport::ComposeGame(config);
  ASSERT_TRUE(game_);
  RunSeconds(1.1f);
  EXPECT_EQ(Data().CurrentStage(), 12);
  EXPECT_TRUE(Data().DisabledSound());
  for (int stage : {0, 11, 12}) EXPECT_EQ(Data().StageStars(stage), 0) << "stage " << stage;
  for (int i = 1; i <= 3; ++i)
    EXPECT_EQ(
        Get("Canvas/Lobby/Best/Star " + std::to_string(i)).GetComponent<engine::Image>()->color,
        Lobby()._starMissedColor);
}

TEST_F(StageStarsSave, TheLobbyShowsTheCurrentStagesBest) {
  for (int best : {0, 1, 2, 3}) {
    SCOPED_TRACE(std::to_string(best) + " stars");
    Data().CurrentStage(20 + best);
    Data().KeepStageStars(20 + best, best);
    Data().KeepStageStars(19 + best, 3);  // another stage's do not count
    Manager().gameStateSubject.Emit(GameStates::Lobby);
    for (int i = 0; i < 3; ++i) {
      const glm::vec4 colour = Get("Canvas/Lobby/Best/Star " + std::to_string(i + 1))
                                   .GetComponent<engine::Image>()
                                   ->color;
      EXPECT_EQ(colour, i < best ? Lobby()._starEarnedColor : Lobby()._starMissedColor)
          << "star " << i + 1;
    }
  }
}

// The real game in play, brought to a clear of its current stage the way the in-game display
// does (the hub raises the stored stage first).
class ResultStars : public ::testing::Test {
 protected:
  void SetUp() override {
    game_ = testsupport::ComposeGame(testsupport::RealAssetsConfig(data_.Path()));
    ASSERT_TRUE(game_);
    testsupport::RunSeconds(Scene(), 1.1f);
    screen_ = &Container().Resolve<ResultUI>();
  }
  void Clear(int extraDarts = 0) {
    Manager().gameStateSubject.Emit(GameStates::InGame);
    testsupport::RunSeconds(Scene(), 0.5f);
    for (int i = 0; i < extraDarts; ++i) Manager().ActiveStage()->SpawnNewDart();
    Manager().subGameStateSubject.Emit(SubGameStates::InGame_Success);
    Manager().gameStateSubject.Emit(GameStates::Result);
  }
  engine::Scene& Scene() { return game_->GetScene(); }
  engine::Container& Container() { return game_->GetContainer(); }
  GameManager& Manager() { return game_->GetGameManager(); }
  DataManager& Data() { return Container().Resolve<DataManager>(); }
  engine::Object& Star(int i) {
    return (i == 0 ? screen_->_star1 : i == 1 ? screen_->_star2 : screen_->_star3)->GetObject();
  }

  testsupport::TempDir data_;
  std::unique_ptr<testsupport::TestGame> game_;
  ResultUI* screen_ = nullptr;
};

TEST_F(ResultStars, AClearCountsItsFiguresAndStarsInAndKeepsTheBest) {
  const int stage = Manager().CurrentStage();
  Clear();
  const InGameUI& inGame = Container().Resolve<InGameUI>();
  ASSERT_GT(inGame.BalloonsCounted(), 0);
  const int darts = inGame.DartsUsed();
  const int stars = StarsFor(darts, inGame.BalloonsCounted(), screen_->_starThresholds);
  EXPECT_EQ(screen_->Stars(), stars);
  EXPECT_EQ(Data().StageStars(stage), stars) << "stored at once";
  EXPECT_EQ(screen_->_nextLabel->text, "NEXT: STAGE " + std::to_string(stage + 1));
  // Counting in: the stars start from nothing and the darts from zero.
  EXPECT_EQ(screen_->_dartsValue->text, "0");
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Star(i).GetLocalScale().x, 0.0f);
  testsupport::RunSeconds(Scene(), ResultUI::kCountInEnd + 0.05f);
  EXPECT_EQ(screen_->_dartsValue->text, std::to_string(darts));
  EXPECT_EQ(screen_->_comboValue->text, std::to_string(inGame.BestCombo()));
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE("star " + std::to_string(i + 1));
    EXPECT_FLOAT_EQ(Star(i).GetLocalScale().x, 1.0f);
    EXPECT_EQ(Star(i).GetComponent<engine::Image>()->color,
              i < stars ? screen_->_starEarnedColor : screen_->_starMissedColor);
  }

  // The same stage cleared again, worse (more darts than the thresholds allow): one star
  // shown, the best kept.
  Data().CurrentStage(stage);
  screen_->_starThresholds = {0.01f, 0.01f};
  Clear(/*extraDarts=*/4);
  EXPECT_EQ(screen_->Stars(), 1);
  EXPECT_EQ(Data().StageStars(stage), stars);
}

}  // namespace
}  // namespace game
