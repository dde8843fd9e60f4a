#include "game/darts/UserInputHandler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "DartFixture.h"
#include "engine/animation/Animator.h"
#include "engine/assets/TemplateLibrary.h"
#include "engine/render/Camera.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "game/core/GameSettings.h"
#include "game/darts/Aim.h"
#include "game/darts/AimRule.h"
#include "game/darts/LineThrowGauge.h"
#include "game/feedback/MainCam.h"

namespace game::testing {
namespace {

// Screen points on the playfield below the in-game display (540 x 960 headless).
constexpr glm::vec2 kDown{270, 820};
constexpr glm::vec2 kEnd{270, 700};

class TouchPlay : public DartGame {
 protected:
  engine::Camera& Camera() { return *Container().Resolve<MainCam>().Camera(); }
  Aim& TheAim() { return Container().Resolve<Aim>(); }
  UserInputHandler& Input() { return Container().Resolve<UserInputHandler>(); }
  Dart* Held() { return Manager().ActiveDart(); }

  // A finger that comes down at `down`, drags to `end` over `frames` frames and stays a frame.
  void Drag(glm::vec2 down, glm::vec2 end, int frames) {
    Touches().PushDown(0, down);
    Frame();
    for (int i = 1; i <= frames; ++i) {
      Touches().PushMove(0, glm::mix(down, end, static_cast<float>(i) / frames));
      Frame();
    }
    Frame();
  }
  void Lift(glm::vec2 at) {
    Touches().PushUp(0, at);
    Frame();
  }
  // An interface picture over the middle of the screen: (170, 380) to (370, 580).
  void Blocker() {
    engine::Object& blocker = Scene().CreateObject("Blocker");
    auto& rect = blocker.AddComponent<engine::RectTransform>();
    rect.size = {200, 200};
    blocker.AddComponent<engine::Image>();
  }
  engine::Object* Marker() {
    for (engine::Object* root : Scene().GetRoots())
      if (root->GetName() == "AimMarker") return root;
    return nullptr;
  }
};

TEST_F(TouchPlay, ATouchOnTheLobbyStartsPlayAndPicksUpADart) {
  Touches().PushDown(0, kDown);
  Frame();
  EXPECT_EQ(Manager().GameState(), GameStates::InGame);
  EXPECT_EQ(Manager().SubGameState(), SubGameStates::InGame_Play);
  ASSERT_NE(Held(), nullptr) << "the same touch picks up the first dart";
  EXPECT_EQ(Held()->DartState(), DartStates::Idle);
  EXPECT_EQ(TheAim().State(), AimState::move);
  const glm::vec3 under = Camera().ScreenToWorldPoint(kDown, AimRule::kHeldDepth);
  EXPECT_LT(glm::distance(Held()->Display()->Position(), under), 1e-4f);
}

TEST_F(TouchPlay, TheHeldDartFollowsTheFingerAndTheReleaseThrowsAlongTheStroke) {
  Play();
  Drag(kDown, kEnd, 6);
  Dart* dart = Held();
  ASSERT_NE(dart, nullptr);
  const glm::vec3 held = Camera().ScreenToWorldPoint(kEnd, AimRule::kHeldDepth);
  EXPECT_LT(glm::distance(dart->Display()->Position(), held), 1e-4f);
  // The release: from the point under the finger at the screen depth, moved along the stroke.
  const glm::vec3 start = Camera().ScreenToWorldPoint(kDown, AimRule::kHeldDepth);
  glm::vec3 stroke = held - start;
  stroke.y = 0;
  const glm::vec3 v =
      Camera().ScreenToWorldPoint(kEnd, Container().Resolve<GameSettings>().ScreenDelta());
  const glm::vec3 expected =
      glm::vec3(v.x, 0, v.z) + stroke * Container().Resolve<GameSettings>().SwipeDelta();
  Lift(kEnd);
  EXPECT_EQ(dart->DartState(), DartStates::Fly);
  EXPECT_EQ(TheAim().State(), AimState::throwing);
  EXPECT_LT(glm::distance(TheAim().GetObject().GetWorldPosition(), expected), 1e-3f);
  EXPECT_EQ(Count("throw"), 1u);
  // The next touch picks up a new dart.
  Touches().PushDown(0, kDown);
  Frame();
  ASSERT_NE(Held(), nullptr);
  EXPECT_NE(Held(), dart);
  EXPECT_EQ(Held()->DartState(), DartStates::Idle);
}

// A finger that goes down and up between two frames reaches the game as one frame's set and up,
// before the trail has laid a point: the stroke is nothing, the aim lies under the release point
// and the dart comes down on the playfield there. From the lobby the same tap starts play too.
TEST_F(TouchPlay, AQuickTapThrowsStraightAtTheReleasePointAndTheDartLands) {
  struct Case {
    const char* name;
    bool fromLobby;
    glm::vec2 at;
  };
  for (const Case& c : {Case{"in play", false, kDown}, Case{"in the lobby", true, {150, 850}}}) {
    SCOPED_TRACE(c.name);
    Manager().gameStateSubject.Emit(GameStates::Lobby);
    events_.clear();
    if (!c.fromLobby) Play();
    Touches().PushDown(0, c.at);
    Touches().PushUp(0, c.at);
    Frame();
    ASSERT_EQ(Count("throw"), 1u);
    Dart* dart = Held();
    ASSERT_NE(dart, nullptr);
    const glm::vec3 v =
        Camera().ScreenToWorldPoint(c.at, Container().Resolve<GameSettings>().ScreenDelta());
    EXPECT_LT(glm::distance(TheAim().GetObject().GetWorldPosition(), glm::vec3(v.x, 0, v.z)), 1e-3f)
        << "no stroke: the aim is the release point on the ground";
    const engine::Ref<Dart> thrown(dart);
    for (int i = 0; i < 240 && Count("land") == 0; ++i) Frame();
    EXPECT_EQ(Count("land"), 1u) << "the dart comes down on the playfield";
    ASSERT_TRUE(thrown);
    const glm::vec3 rest = Position(*thrown);
    EXPECT_LT(glm::distance(glm::vec2(rest.x, rest.z), glm::vec2(v.x, v.z)), 0.6f)
        << "where the finger was lifted";
  }
}

TEST_F(TouchPlay, TheAimMarkerAnimatesForTheFlightAndGoesAfterIt) {
  // The scene's clip times the marker's own: the two must last the same.
  auto prefab = Container().Resolve<engine::TemplateLibrary>().Find("aim/aim_marker");
  ASSERT_TRUE(prefab);
  Play();
  Drag(kDown, kEnd, 6);
  Lift(kEnd);
  engine::Object* marker = Marker();
  ASSERT_NE(marker, nullptr);
  engine::Ref<engine::Object> markerRef(marker);
  auto* animator = marker->GetComponentInChildren<engine::Animator>();
  ASSERT_NE(animator, nullptr);
  ASSERT_NE(animator->CurrentClip(), nullptr);
  EXPECT_EQ(animator->CurrentClip()->name, "Fly");
  EXPECT_FLOAT_EQ(animator->CurrentClip()->length, Input()._flyClip.length);
  EXPECT_LT(glm::distance(marker->GetWorldPosition(), TheAim().GetObject().GetWorldPosition()),
            1e-4f);
  const float flight = Held()->FlyTime();
  const int animationFrames = static_cast<int>(std::lround((flight + 0.15f) / kFrame));
  const int removalFrames = static_cast<int>(std::lround((flight + 0.35f) / kFrame));
  RunFrames(animationFrames - 2);
  EXPECT_TRUE(animator->IsPlaying());
  RunFrames(3);
  EXPECT_FALSE(animator->IsPlaying()) << "the marker's animation lasts the flight and 0.15 s";
  RunFrames(removalFrames - animationFrames - 3);
  EXPECT_TRUE(markerRef);
  RunFrames(3);
  EXPECT_FALSE(markerRef) << "removed 0.2 s after its animation";
}

TEST_F(TouchPlay, TouchesOverTheInterfaceAreIgnored) {
  Blocker();
  Touches().PushDown(0, {270, 480});
  Frame();
  EXPECT_EQ(Manager().GameState(), GameStates::Lobby) << "no start from a touch on the interface";
  Lift({270, 480});
  Play();
  Touches().PushDown(0, {270, 480});
  Frame();
  EXPECT_EQ(Held(), nullptr) << "nothing picked up on the interface";
  Lift({270, 480});
  // Picked up on the playfield, released over the interface: nothing is thrown.
  Drag(kDown, {270, 480}, 6);
  Dart* dart = Held();
  ASSERT_NE(dart, nullptr);
  const glm::vec3 held = dart->Display()->Position();
  Lift({270, 480});
  EXPECT_EQ(dart->DartState(), DartStates::Idle);
  EXPECT_EQ(Count("throw"), 0u);
  EXPECT_EQ(dart->Display()->Position(), held) << "it stays where it was";
  Touches().PushDown(0, kDown);
  Frame();
  EXPECT_EQ(Held(), dart) << "the next touch takes up the same dart";
}

TEST_F(TouchPlay, AReleaseWithNoHeldDartThrowsNothing) {
  Play();
  Manager().subGameStateSubject.Emit(SubGameStates::InGame_Prepare);  // a celebration runs
  Drag(kDown, kEnd, 4);
  EXPECT_EQ(Held(), nullptr);
  // Play comes back between the finger's last frame down and its release.
  Manager().subGameStateSubject.Emit(SubGameStates::InGame_Play);
  Lift(kEnd);
  EXPECT_EQ(Count("throw"), 0u);
  EXPECT_EQ(Marker(), nullptr);
  Touches().PushDown(0, kDown);
  Frame();
  ASSERT_NE(Held(), nullptr) << "the next touch picks one up";
  EXPECT_EQ(Held()->DartState(), DartStates::Idle);
}

TEST_F(TouchPlay, PlayActivatesTheAimAtItsRestPosition) {
  Aim& aim = TheAim();
  aim.GetObject().SetWorldPosition({5, 5, 5});
  aim.GetObject().SetActive(false);
  Play();
  EXPECT_TRUE(aim.GetObject().IsActiveSelf());
  EXPECT_EQ(aim.State(), AimState::idle);
  EXPECT_EQ(aim.GetObject().GetWorldPosition(), aim.SpawnPoint());
  EXPECT_EQ(aim.SpawnPoint(), Scene().Find("Spawn Points/Aim")->GetWorldPosition());
}

TEST_F(TouchPlay, TheAimRayTakesTheFirstBalloonOrObstacleInSight) {
  Aim& aim = TheAim();
  const glm::vec3 eye = Container().Resolve<MainCam>().GetObject().GetWorldPosition();
  const glm::vec3 ground = kSite + glm::vec3(0, 0, 4);
  aim.MoveAim(ground, glm::vec3(0));
  EXPECT_EQ(aim.GetPosition(), ground) << "nothing in the way: the aim itself";
  // A balloon half-way along the line of sight.
  const glm::vec3 middle = glm::mix(eye, ground, 0.5f);
  Target& balloon = Balloon(BalloonTypes::Basic, middle, 1, nullptr);
  const glm::vec3 hit = aim.GetPosition();
  EXPECT_NEAR(glm::distance(hit, middle), 0.5f, 0.02f) << "on the balloon's surface";
  EXPECT_LT(glm::distance(hit, eye), glm::distance(middle, eye));
  // Beyond 30 units nothing is taken.
  balloon.GetObject().SetWorldPosition(eye + glm::normalize(ground - eye) * 31.0f);
  aim.MoveAim(eye + glm::normalize(ground - eye) * 40.0f, glm::vec3(0));
  EXPECT_EQ(aim.GetPosition(), aim.GetObject().GetWorldPosition());
}

}  // namespace
}  // namespace game::testing
