// The throw hint, through the composed game on the real assets: a newcomer's first stage shows a
// hand dragging the ring of what the throw will hit onto a balloon under a caption until the
// player's first dart bursts a balloon; the save keeps that, also across a restart, and a save that
// has gone past the first stage (a player from before the hint) never shows it. Touches go through
// it to the playfield.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "../support/GameFixture.h"
#include "engine/core/Object.h"
#include "engine/core/Random.h"
#include "engine/input/TouchInput.h"
#include "engine/render/Camera.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiSystem.h"
#include "game/darts/LandingPreview.h"
#include "game/darts/UserInputHandler.h"
#include "game/feedback/MainCam.h"
#include "game/hub/DataManager.h"
#include "game/hub/GameManager.h"
#include "game/stages/Stage.h"
#include "game/ui/ThrowHint.h"
#include "game/world/PlayEvents.h"
#include "game/world/Target.h"

namespace game::testing {
namespace {

using testsupport::kFrame;

class ThrowHintPlay : public ::testing::Test {
 protected:
  // A game on the test's save, in the lobby.
  std::unique_ptr<testsupport::TestGame> Open() {
    engine::Random::Shared().Seed(5);
    auto game = testsupport::ComposeGame(testsupport::RealAssetsConfig(data_.Path()));
    if (game) testsupport::RunSeconds(game->GetScene(), 1.1f);
    return game;
  }
  // The player starts play from the lobby on the stage the save holds.
  static void Play(testsupport::TestGame& game) {
    game.GetGameManager().gameStateSubject.Emit(GameStates::Lobby);
    game.GetGameManager().gameStateSubject.Emit(GameStates::InGame);
    ASSERT_EQ(game.GetGameManager().SubGameState(), SubGameStates::InGame_Play);
    testsupport::RunSeconds(game.GetScene(), 0.5f);
  }
  // The caption's element, when it is on the screen.
  static const engine::UiElement* Caption(testsupport::TestGame& game) {
    for (const engine::UiElement& e : engine::UiSystem::Of(game.GetScene()).Layout())
      if (e.text && e.text->color.a > 0.1f && e.text->text.find("let go") != std::string::npos)
        return &e;
    return nullptr;
  }
  static bool HintShown(testsupport::TestGame& game) { return Caption(game) != nullptr; }
  static bool HintTakesTouches(testsupport::TestGame& game) {
    for (const engine::UiElement& e : engine::UiSystem::Of(game.GetScene()).Layout()) {
      const engine::Object* o = e.object;
      for (; o; o = o->GetParent())
        if (o->GetName() == "Throw Hint") break;
      if (o && e.IsHitTarget()) return true;
    }
    return false;
  }
  // Where the hint's hand lets go, while it shows.
  static std::optional<glm::vec2> HandLetsGo(testsupport::TestGame& game) {
    for (engine::Object* root : game.GetScene().GetRoots())
      if (const ThrowHint* hint = root->GetComponentInChildren<ThrowHint>())
        if (hint->IsShowing()) return hint->DragEnd();
    return std::nullopt;
  }
  // A finger that comes down at `down`, drags to `at` as the hint's hand does, rests and lets
  // go; the play events it led to, and how far from the finger the mark of what it would hit
  // was just before it let go (none: no balloon was marked).
  static void ThrowOnto(testsupport::TestGame& game, glm::vec2 down, glm::vec2 at, int& throws,
                        int& bursts, float& markedAway) {
    engine::Scene& scene = game.GetScene();
    PlayEvents& events = PlayEvents::Of(scene);
    auto a = events.thrown.Subscribe([&](engine::Unit) { ++throws; });
    auto b = events.burst.Subscribe([&](BalloonTypes) { ++bursts; });
    engine::TouchInput& touches = engine::TouchInput::Of(scene);
    touches.PushDown(0, down);
    scene.Frame(kFrame);
    for (int i = 1; i <= 30; ++i) {
      touches.PushMove(0, glm::mix(down, at, i / 30.0f));
      scene.Frame(kFrame);
    }
    testsupport::RunSeconds(scene, 0.6f);
    markedAway = -1;
    const LandingPreview* preview =
        game.GetContainer().Resolve<UserInputHandler>()._landingPreview.Get();
    const engine::Camera& camera = *game.GetContainer().Resolve<MainCam>().Camera();
    if (preview && preview->IsShown() && preview->MarkedObject() &&
        preview->MarkedObject()->GetComponent<Target>())
      markedAway = glm::distance(glm::vec2(camera.WorldToScreenPoint(preview->MarkPoint())), at);
    touches.PushUp(0, at);
    testsupport::RunSeconds(scene, 2.0f);
  }

  testsupport::TempDir data_;
};

TEST_F(ThrowHintPlay, ShowsOnAFirstRunUntilTheFirstBurstAndNeverAgain) {
  {
    auto game = Open();
    ASSERT_TRUE(game);
    Play(*game);
    ASSERT_TRUE(HintShown(*game)) << "a newcomer's first stage";
    EXPECT_FALSE(HintTakesTouches(*game));
    testsupport::RunSeconds(game->GetScene(), 6.0f);
    EXPECT_TRUE(HintShown(*game)) << "it waits for the player";
    // A finger that comes down on the caption itself still picks up a dart and throws it.
    const engine::UiElement* caption = Caption(*game);
    ASSERT_NE(caption, nullptr);
    glm::vec2 middle(0);
    for (const glm::vec2& corner : caption->ScreenCorners()) middle += corner * 0.25f;
    // The player copies the hand: where it lets go, the ring is on a balloon.
    const std::optional<glm::vec2> letGo = HandLetsGo(*game);
    ASSERT_TRUE(letGo);
    int throws = 0, bursts = 0;
    float markedAway = -1;
    ThrowOnto(*game, middle, *letGo, throws, bursts, markedAway);
    EXPECT_EQ(throws, 1) << "a touch through the hint throws";
    EXPECT_GT(markedAway, 0.08f * 540) << "the ring on a balloon, clear of the fingertip";
    ASSERT_GE(bursts, 1) << "the hand's drag bursts a balloon";
    EXPECT_FALSE(HintShown(*game)) << "the first burst: the player has it";
    EXPECT_TRUE(game->GetContainer().Resolve<DataManager>().ThrowHintShown());
    Play(*game);
    EXPECT_FALSE(HintShown(*game)) << "the same stage again";
  }
  auto again = Open();
  ASSERT_TRUE(again);
  Play(*again);
  EXPECT_FALSE(HintShown(*again)) << "the save remembers it";
}

TEST_F(ThrowHintPlay, AMissKeepsItAndLeavingPlayTakesItAway) {
  auto game = Open();
  ASSERT_TRUE(game);
  Play(*game);
  ASSERT_TRUE(HintShown(*game));
  // A throw at the empty playfield near the bottom bursts nothing.
  engine::TouchInput& touches = engine::TouchInput::Of(game->GetScene());
  touches.PushDown(0, {60, 860});
  touches.PushUp(0, {60, 860});
  testsupport::RunSeconds(game->GetScene(), 2.0f);
  EXPECT_TRUE(HintShown(*game)) << "no burst yet";
  EXPECT_FALSE(game->GetContainer().Resolve<DataManager>().ThrowHintShown());
  game->GetGameManager().gameStateSubject.Emit(GameStates::Lobby);
  game->GetScene().Frame(kFrame);
  EXPECT_FALSE(HintShown(*game));
}

// A player from before the hint has no key in the save; one who has gone past the first stage
// knows the throw already.
TEST_F(ThrowHintPlay, ASaveBeyondTheFirstStageNeverShowsIt) {
  auto game = Open();
  ASSERT_TRUE(game);
  game->GetContainer().Resolve<DataManager>().CurrentStage(3);
  Play(*game);
  EXPECT_FALSE(HintShown(*game));
  game->GetContainer().Resolve<DataManager>().CurrentStage(0);
  Play(*game);
  EXPECT_TRUE(HintShown(*game)) << "the first stage, no key: not shown yet";
}

}  // namespace
}  // namespace game::testing
