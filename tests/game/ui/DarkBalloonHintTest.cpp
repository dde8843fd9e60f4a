// The "spare these" hint, through the composed game on the real assets: shown the first time
// play starts on a stage with dark balloons, and never again for that player, also after the
// game is closed and opened again on the same save; while it shows, a ring sits on each dark
// balloon and follows it.
#include <gtest/gtest.h>

#include <glm/glm.hpp>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "../support/GameFixture.h"
#include "engine/core/Object.h"
#include "engine/core/Random.h"
#include "engine/render/Camera.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiSystem.h"
#include "game/feedback/MainCam.h"
#include "game/hub/DataManager.h"
#include "game/hub/GameManager.h"
#include "game/stages/Stage.h"
#include "game/world/Target.h"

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

  // The rings the player sees: pictures of the hint's ring group that are not faded out, as
  // (centre, width) in screen pixels.
  struct Ring {
    glm::vec2 centre{0};
    float width = 0;
  };
  static std::vector<Ring> VisibleRings(testsupport::TestGame& game) {
    std::vector<Ring> rings;
    for (const engine::UiElement& e : engine::UiSystem::Of(game.GetScene()).Layout()) {
      const engine::Object* parent = e.object ? e.object->GetParent() : nullptr;
      if (!parent || parent->GetName() != "Rings" || !e.image || e.image->color.a < 0.1f) continue;
      const auto corners = e.ScreenCorners();
      rings.push_back({(corners[0] + corners[2]) * 0.5f, glm::distance(corners[0], corners[1])});
    }
    return rings;
  }
  static std::vector<Target*> DarkBalloons(testsupport::TestGame& game) {
    std::vector<Target*> darks;
    if (const Stage* stage = game.GetGameManager().ActiveStage())
      for (Target* t : stage->Targets())
        if (t->Type() == BalloonTypes::Dark && !t->IsInactived()) darks.push_back(t);
    return darks;
  }
  // Where the camera shows a balloon, and how wide, in screen pixels.
  static glm::vec2 OnScreen(testsupport::TestGame& game, const Target& balloon) {
    const engine::Camera* camera = game.GetContainer().Resolve<MainCam>().Camera();
    return glm::vec2(camera->WorldToScreenPoint(balloon.GetObject().GetWorldPosition()));
  }
  static float WidthOnScreen(testsupport::TestGame& game, const Target& balloon) {
    const engine::Camera* camera = game.GetContainer().Resolve<MainCam>().Camera();
    const glm::vec3 centre = balloon.GetObject().GetWorldPosition();
    const glm::vec3 rim =
        centre + camera->GetObject().Up() * (balloon.GetObject().GetWorldScale().y * 0.5f);
    return 2 * glm::distance(glm::vec2(camera->WorldToScreenPoint(centre)),
                             glm::vec2(camera->WorldToScreenPoint(rim)));
  }
  // The one ring centred on `balloon` (within a pixel and a half), or none.
  static std::optional<Ring> RingOn(testsupport::TestGame& game, const Target& balloon) {
    std::optional<Ring> found;
    for (const Ring& ring : VisibleRings(game))
      if (glm::distance(ring.centre, OnScreen(game, balloon)) < 1.5f) {
        if (found) return std::nullopt;
        found = ring;
      }
    return found;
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

TEST_F(DarkHint, OnTheStageThatBringsDarkBalloonsARingSitsOnEachAndFollowsIt) {
  auto game = Open();
  ASSERT_TRUE(game);
  Play(*game, kFirstDarkStage);
  ASSERT_TRUE(HintShown(*game));
  const std::vector<Target*> darks = DarkBalloons(*game);
  ASSERT_FALSE(darks.empty());
  EXPECT_EQ(VisibleRings(*game).size(), darks.size()) << "one ring for each, none elsewhere";
  for (const Target* dark : darks) {
    SCOPED_TRACE(dark->GetObject().GetName());
    const std::optional<Ring> ring = RingOn(*game, *dark);
    ASSERT_TRUE(ring) << "a ring centred on it";
    EXPECT_GT(ring->width, WidthOnScreen(*game, *dark)) << "around it, not over it";
  }
  // A balloon pushed aside takes its ring along, from the next frame on.
  Target& moved = *darks.front();
  const glm::vec2 before = OnScreen(*game, moved);
  moved.GetObject().SetWorldPosition(moved.GetObject().GetWorldPosition() + glm::vec3(0.6f, 0, 0));
  game->GetScene().Frame(kFrame);
  ASSERT_GT(glm::distance(OnScreen(*game, moved), before), 20.0f);
  EXPECT_TRUE(RingOn(*game, moved)) << "the ring followed";
  EXPECT_EQ(VisibleRings(*game).size(), darks.size());
  testsupport::RunSeconds(game->GetScene(), 4.0f);
  EXPECT_FALSE(HintShown(*game));
  EXPECT_TRUE(VisibleRings(*game).empty()) << "the rings go with the label";
}

TEST_F(DarkHint, LeavingPlayTakesTheHintAway) {
  auto game = Open();
  ASSERT_TRUE(game);
  Play(*game, kFirstDarkStage);
  ASSERT_TRUE(HintShown(*game));
  ASSERT_FALSE(VisibleRings(*game).empty());
  game->GetGameManager().gameStateSubject.Emit(GameStates::Lobby);
  game->GetScene().Frame(kFrame);
  EXPECT_FALSE(HintShown(*game));
  EXPECT_TRUE(VisibleRings(*game).empty());
}

}  // namespace
}  // namespace game::testing
