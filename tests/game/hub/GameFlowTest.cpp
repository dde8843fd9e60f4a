/*
 * Drives a composed game through its states and checks what the manager settles on and in which
 * order subscribers hear of it. The tests compose a game over a temporary save directory, run
 * about a second of scene time to pass from loading to the lobby, and then emit states on the two
 * subjects by hand. Emissions are synchronous, nested ones included, so assertions can follow an
 * Emit without another frame. The restart case composes two games in turn over one directory.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../support/GameFixture.h"
#include "engine/core/Object.h"
#include "game/core/GameSettings.h"
#include "game/hub/DataManager.h"
#include "game/hub/GameManager.h"
#include "game/stages/Stage.h"

namespace game {
namespace {

using testsupport::RunSeconds;

class GameFlow : public ::testing::Test {
 protected:
  void SetUp() override {
    game_ = testsupport::ComposeGame(testsupport::RealAssetsConfig(data_.Path()));
    // A fatal failure in SetUp makes gtest skip the test body, so the tests can use manager_
    // without checking it.
    ASSERT_TRUE(game_);
    manager_ = &game_->GetGameManager();
  }
  engine::Scene& Scene() { return game_->GetScene(); }
  DataManager& Data() { return game_->GetContainer().Resolve<DataManager>(); }
  // Records what a subscriber that comes after every scene component hears.
  void Listen() {
    // Both subscriptions append to the same list, so the interleaving of game states and
    // sub-states is kept.
    gameSub_ = manager_->gameStateSubject.Subscribe(
        [this](GameStates s) { heard_.push_back(std::string(ToString(s))); });
    subSub_ = manager_->subGameStateSubject.Subscribe(
        [this](SubGameStates s) { heard_.push_back(std::string(ToString(s))); });
  }

  // Members are destroyed in reverse order: the subscriptions go before heard_, which their
  // callbacks write to, and the game goes before the directory it saves in.
  testsupport::TempDir data_;
  std::unique_ptr<testsupport::TestGame> game_;
  GameManager* manager_ = nullptr;
  std::vector<std::string> heard_;
  engine::Subscription gameSub_, subSub_;
};

TEST_F(GameFlow, LoadingLeadsToLobbyWithAPreparedStage) {
  Listen();
  Scene().Frame(testsupport::kFrame);
  EXPECT_EQ(manager_->GameState(), GameStates::GameLoading);
  EXPECT_EQ(manager_->ActiveStage(), nullptr);
  // Together with the next run this brackets the change: still loading after about 0.9 seconds, in
  // the lobby after about 1.1. The other tests run 1.1 seconds in one go for that reason.
  RunSeconds(Scene(), 0.9f);
  EXPECT_EQ(manager_->GameState(), GameStates::GameLoading);
  RunSeconds(Scene(), 0.2f);
  EXPECT_EQ(manager_->GameState(), GameStates::Lobby);
  EXPECT_EQ(heard_, (std::vector<std::string>{"GameLoading", "Lobby"}));
  ASSERT_NE(manager_->ActiveStage(), nullptr);
  EXPECT_EQ(manager_->ActiveStage()->GetObject().GetName(), "Stage 0-0");  // from the catalogue
  EXPECT_EQ(manager_->SubStageIdx(), 0);
  EXPECT_EQ(manager_->ActiveColorPair(),
            &game_->GetContainer().Resolve<GameSettings>().GetColorPair(0));
}

TEST_F(GameFlow, InGameNextReachesLaterSubscribersAsInGameFirst) {
  RunSeconds(Scene(), 1.1f);
  Listen();
  manager_->gameStateSubject.Emit(GameStates::InGameNext);
  // GameManager handles InGameNext first and emits InGame inside it, which everyone after it
  // hears completely (with the nested InGame_Prepare, and the in-game display's InGame_Play)
  // before the outer InGameNext.
  EXPECT_EQ(heard_,
            (std::vector<std::string>{"InGame_Prepare", "InGame_Play", "InGame", "InGameNext"}));
  EXPECT_EQ(manager_->GameState(), GameStates::InGame);
  EXPECT_EQ(manager_->SubGameState(), SubGameStates::InGame_Play);
}

TEST_F(GameFlow, ClearRaisesTheStageNumberOnceAndFailureDoesNot) {
  RunSeconds(Scene(), 1.1f);
  const ColorPair* pairOfStage0 = manager_->ActiveColorPair();
  manager_->gameStateSubject.Emit(GameStates::InGame);
  manager_->subGameStateSubject.Emit(SubGameStates::InGame_Fail);
  EXPECT_EQ(manager_->CurrentStage(), 0);
  manager_->subGameStateSubject.Emit(SubGameStates::InGame_Success);
  EXPECT_EQ(manager_->CurrentStage(), 1);
  // The number is read from the data manager as well, so a count raised in the manager alone would
  // fail here.
  EXPECT_EQ(Data().CurrentStage(), 1);
  // The colour pair changes only with the next stage's preparation.
  EXPECT_EQ(manager_->ActiveColorPair(), pairOfStage0);
  manager_->gameStateSubject.Emit(GameStates::InGameNext);
  EXPECT_NE(manager_->ActiveColorPair(), pairOfStage0);
}

TEST_F(GameFlow, LobbyAgainReplacesTheStageAndResetsTheSubStage) {
  RunSeconds(Scene(), 1.1f);
  // The reference turns false when its object is destroyed, where a plain pointer would dangle and
  // could not be tested.
  engine::Ref<Stage> first(manager_->ActiveStage());
  // Moves the index off its starting value, otherwise the reset to 0 below would prove nothing.
  manager_->SubStageIdx(1);
  manager_->gameStateSubject.Emit(GameStates::Lobby);
  EXPECT_EQ(manager_->SubStageIdx(), 0);
  EXPECT_FALSE(first) << "the previous stage is destroyed";
  ASSERT_NE(manager_->ActiveStage(), nullptr);
  EXPECT_TRUE(manager_->ActiveStage()->GetObject().IsActiveInHierarchy());
}

TEST_F(GameFlow, ReentrantEmissionsReachEveryoneInOrder) {
  RunSeconds(Scene(), 1.1f);
  std::vector<std::string> order;
  // An early subscriber that reacts to InGame by emitting a sub-state, as the in-game display does.
  auto first = manager_->gameStateSubject.Subscribe([&](GameStates s) {
    order.push_back("first:" + std::string(ToString(s)));
    // This nested emission finishes before the outer InGame reaches the second subscriber, which
    // is why that one already reads InGame_Play from the manager.
    if (s == GameStates::InGame) manager_->subGameStateSubject.Emit(SubGameStates::InGame_Play);
  });
  auto second = manager_->gameStateSubject.Subscribe([&](GameStates s) {
    order.push_back("second:" + std::string(ToString(s)) + "/" +
                    std::string(ToString(manager_->SubGameState())));
  });
  manager_->gameStateSubject.Emit(GameStates::InGame);
  EXPECT_EQ(order, (std::vector<std::string>{"first:InGame", "second:InGame/InGame_Play"}));
  EXPECT_EQ(manager_->SubGameState(), SubGameStates::InGame_Play);
}

TEST(GameRestart, TheStageNumberSurvivesARestart) {
  // Lives outside the inner block, so the second game opens what the first one left behind after
  // its destruction.
  testsupport::TempDir data;
  {
    auto game = testsupport::ComposeGame(testsupport::RealAssetsConfig(data.Path()));
    ASSERT_TRUE(game);
    RunSeconds(game->GetScene(), 1.1f);
    // Two successes count twice even with no new InGame between them: 0 becomes 1, then 2.
    game->GetGameManager().subGameStateSubject.Emit(SubGameStates::InGame_Success);
    game->GetGameManager().subGameStateSubject.Emit(SubGameStates::InGame_Success);
  }
  auto game = testsupport::ComposeGame(testsupport::RealAssetsConfig(data.Path()));
  ASSERT_TRUE(game);
  EXPECT_EQ(game->GetGameManager().CurrentStage(), 2);
}

}  // namespace
}  // namespace game
