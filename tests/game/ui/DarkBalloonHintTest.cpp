// The "spare these" hint, through the composed game on the real assets: shown the first time
// play starts on a stage with dark balloons, and never again for that player, also after the
// game is closed and opened again on the same save.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "../support/GameFixture.h"
#include "engine/core/Object.h"
#include "engine/core/Random.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiSystem.h"
#include "game/hub/DataManager.h"
#include "game/hub/GameManager.h"

namespace game::testing {
namespace {

using testsupport::kFrame;

constexpr int kFirstDarkStage = 7;  // the designed stage that brings dark balloons
constexpr int kNoDarkStage = 2;

class DarkHint : public ::testing::Test {
 protected:
  // A game on the test's save, in the lobby.
  std::unique_ptr<testsupport::TestGame> Open() {
    engine::Random::Shared().Seed(5);
    auto game = testsupport::ComposeGame(testsupport::RealAssetsConfig(data_.Path()));
    if (game) testsupport::RunSeconds(game->GetScene(), 1.1f);
    return game;
  }
  // The player starts play on `stage` from the lobby.
  static void Play(testsupport::TestGame& game, int stage) {
    game.GetContainer().Resolve<DataManager>().CurrentStage(stage);
    game.GetGameManager().gameStateSubject.Emit(GameStates::Lobby);
    game.GetGameManager().gameStateSubject.Emit(GameStates::InGame);
    ASSERT_EQ(game.GetGameManager().SubGameState(), SubGameStates::InGame_Play);
    game.GetScene().Frame(kFrame);
  }
  // Whether a text telling the player to spare the dark balloons is on the screen.
  static bool HintShown(testsupport::TestGame& game) {
    for (const engine::UiElement& e : engine::UiSystem::Of(game.GetScene()).Layout())
      if (e.text && e.text->color.a > 0.1f && e.text->text.find("SPARE") != std::string::npos)
        return true;
    return false;
  }
  // Whether any of the hint takes touches: it lies over the playfield, where fingers throw.
  static bool HintTakesTouches(testsupport::TestGame& game) {
    engine::UiSystem& ui = engine::UiSystem::Of(game.GetScene());
    for (const engine::UiElement& e : ui.Layout()) {
      const engine::Object* o = e.object;
      for (; o; o = o->GetParent())
        if (o->GetName() == "Dark Hint") break;
      if (o && e.IsHitTarget()) return true;
    }
    return false;
  }

  testsupport::TempDir data_;
};

TEST_F(DarkHint, ShowsOnTheFirstStageWithDarkBalloonsOnceAndNotAfterARestart) {
  {
    auto game = Open();
    ASSERT_TRUE(game);
    Play(*game, kNoDarkStage);
    EXPECT_FALSE(HintShown(*game)) << "no dark balloon, nothing to spare";
    Play(*game, kFirstDarkStage);
    EXPECT_TRUE(HintShown(*game));
    EXPECT_FALSE(HintTakesTouches(*game)) << "a throw that starts on it still throws";
    testsupport::RunSeconds(game->GetScene(), 1.0f);
    EXPECT_TRUE(HintShown(*game)) << "long enough to read";
    testsupport::RunSeconds(game->GetScene(), 3.0f);
    EXPECT_FALSE(HintShown(*game)) << "and then out of the way";
    Play(*game, kFirstDarkStage);
    EXPECT_FALSE(HintShown(*game)) << "once per player";
  }
  auto again = Open();
  ASSERT_TRUE(again);
  Play(*again, kFirstDarkStage);
  EXPECT_FALSE(HintShown(*again)) << "the save remembers it";
}

TEST_F(DarkHint, LeavingPlayTakesTheHintAway) {
  auto game = Open();
  ASSERT_TRUE(game);
  Play(*game, kFirstDarkStage);
  ASSERT_TRUE(HintShown(*game));
  game->GetGameManager().gameStateSubject.Emit(GameStates::Lobby);
  game->GetScene().Frame(kFrame);
  EXPECT_FALSE(HintShown(*game));
}

}  // namespace
}  // namespace game::testing
