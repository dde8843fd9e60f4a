#include "game/darts/UserInputHandler.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "DartFixture.h"
#include "engine/animation/Animator.h"
#include "engine/assets/TemplateLibrary.h"
#include "engine/render/Camera.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "game/core/GameSettings.h"
#include "game/darts/Aim.h"
#include "game/darts/AimRule.h"
#include "game/darts/DartStoper.h"
#include "game/darts/LandingPreview.h"
#include "game/darts/LineThrowGauge.h"
#include "game/feedback/MainCam.h"

namespace game::testing {
namespace {

// Screen points on the playfield below the in-game display (540 x 960 headless).
constexpr glm::vec2 kDown{270, 820};
constexpr glm::vec2 kEnd{270, 700};
// Long past the aim's rise above a held finger.
constexpr double kLongHeld = 60;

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
  LandingPreview* Preview() { return Input()._landingPreview.Get(); }
  // A finger held still at `at` long enough for the stroke to age out of the gauge (its trail
  // lasts 0.25 s) and for the aim to have risen above it: what the preview shows is then the
  // throw a release there makes.
  void HoldAt(glm::vec2 at) {
    const GameSettings& settings = Container().Resolve<GameSettings>();
    Touches().PushDown(0, at);
    Frame();
    RunSeconds(std::max(0.4f, settings.AimRiseDelay() + settings.AimRiseSeconds() + 0.05f));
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
  EXPECT_LT(glm::distance(Held()->Display()->Position(), AimRule::HeldDartPoint(Camera(), kDown)),
            1e-4f);
}

TEST_F(TouchPlay, TheHeldDartFollowsTheFingerAndTheReleaseThrowsAlongTheStroke) {
  Play();
  Drag(kDown, kEnd, 6);
  Dart* dart = Held();
  ASSERT_NE(dart, nullptr);
  EXPECT_LT(glm::distance(dart->Display()->Position(), AimRule::HeldDartPoint(Camera(), kEnd)),
            1e-4f);
  // The release: from the point under the finger at the screen depth, moved along the stroke
  // the gauge followed under the finger.
  const glm::vec3 start = Camera().ScreenToWorldPoint(kDown, AimRule::kHeldDepth);
  const glm::vec3 end = Camera().ScreenToWorldPoint(kEnd, AimRule::kHeldDepth);
  glm::vec3 stroke = end - start;
  stroke.y = 0;
  // The release is taken above the finger by as much as the aim has risen for a finger down
  // that long (down, six moves, a frame held, the release).
  const GameSettings& settings = Container().Resolve<GameSettings>();
  const glm::vec2 aimed = kEnd - glm::vec2(0, AimRule::AboveFinger(settings, 8 * kFrame) * 540);
  const glm::vec3 v = Camera().ScreenToWorldPoint(aimed, settings.ScreenDelta());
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
    const GameSettings& settings = Container().Resolve<GameSettings>();
    const glm::vec2 aimed = c.at - glm::vec2(0, AimRule::AboveFinger(settings, 0) * 540);
    const glm::vec3 v = Camera().ScreenToWorldPoint(aimed, settings.ScreenDelta());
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

// The held dart is seen whole, above the finger rather than under it, on any screen.
TEST_F(TouchPlay, TheHeldDartSitsAboveTheFinger) {
  Play();
  Drag(kDown, kEnd, 4);
  ASSERT_NE(Held(), nullptr);
  const glm::vec3 at = Camera().WorldToScreenPoint(Held()->Display()->Position());
  EXPECT_NEAR(at.x, kEnd.x, 2.0f) << "straight above";
  EXPECT_LT(at.y, kEnd.y - 0.2f * 540) << "clear of a fingertip";
}

// While a dart is held, the preview's mark lies where that dart comes down when the finger is
// lifted there and then: after a stroke over open playfield, and beyond a balloon the aim ray
// meets (the dart bursts it on its way and flies on).
TEST_F(TouchPlay, TheLandingMarkIsWhereTheThrownDartLands) {
  struct Case {
    const char* name;
    bool throughBalloon;
  };
  for (const Case& c :
       {Case{"a stroke over open playfield", false}, Case{"held still over a balloon", true}}) {
    SCOPED_TRACE(c.name);
    Manager().gameStateSubject.Emit(GameStates::Lobby);
    Frame();
    Play();
    events_.clear();
    glm::vec2 down = kDown, end = kEnd;
    if (c.throughBalloon) {
      Stage* stage = Manager().ActiveStage();
      ASSERT_NE(stage, nullptr);
      ASSERT_FALSE(stage->Targets().empty());
      // The finger whose release aims at the ground right behind the balloon's centre, as seen
      // from the camera, found by a few corrections of the aim rule.
      const glm::vec3 eye = Container().Resolve<MainCam>().GetObject().GetWorldPosition();
      const glm::vec3 centre = stage->Targets().front()->GetObject().GetWorldPosition();
      const glm::vec3 behind = eye + (centre - eye) * (eye.y / (eye.y - centre.y));
      const GameSettings& settings = Container().Resolve<GameSettings>();
      glm::vec2 finger(Camera().WorldToScreenPoint(behind));
      for (int i = 0; i < 8; ++i)
        finger += glm::vec2(Camera().WorldToScreenPoint(behind)) -
                  glm::vec2(Camera().WorldToScreenPoint(
                      AimRule::ReleasePoint(Camera(), finger, settings, kLongHeld)));
      down = end = finger;
    }
    Drag(down, end, 6);
    if (c.throughBalloon) RunSeconds(0.4f);  // the stroke has aged out of the gauge
    LandingPreview* preview = Preview();
    ASSERT_NE(preview, nullptr);
    ASSERT_TRUE(preview->IsShown());
    const glm::vec3 mark = preview->LandingPoint();
    ASSERT_NE(Held(), nullptr);
    const engine::Ref<Dart> thrown(Held());
    Lift(end);
    EXPECT_FALSE(preview->IsShown()) << "gone at the release";
    const glm::vec3 aimed = TheAim().GetObject().GetWorldPosition();
    for (int i = 0; i < 240 && Count("land") == 0; ++i) Frame();
    ASSERT_EQ(Count("land"), 1u);
    ASSERT_TRUE(thrown);
    const auto* tip = thrown->Display()->GetObject().GetComponentInChildren<DartStoper>();
    ASSERT_NE(tip, nullptr);
    const glm::vec3 landed = tip->GetObject().GetWorldPosition();
    EXPECT_LT(glm::distance(glm::vec2(landed.x, landed.z), glm::vec2(mark.x, mark.z)), 0.12f)
        << "mark " << mark.x << ", " << mark.z << "; landed " << landed.x << ", " << landed.z;
    EXPECT_NEAR(mark.y, 0, 0.01f) << "on the playfield";
    if (c.throughBalloon) {
      EXPECT_EQ(Count("burst Basic"), 1u) << "the aim ray met the balloon";
      EXPECT_GT(glm::distance(mark, aimed), 0.5f) << "the dart flies on past the aim point";
    }
  }
}

TEST_F(TouchPlay, TheLandingPreviewGoesWhenPlayStops) {
  Play();
  Drag(kDown, kEnd, 4);
  ASSERT_NE(Preview(), nullptr);
  EXPECT_TRUE(Preview()->IsShown());
  Manager().subGameStateSubject.Emit(SubGameStates::InGame_Prepare);  // a clear celebration
  EXPECT_FALSE(Preview()->IsShown());
}

// A release that throws nothing (over an interface button) leaves no mark and no arc behind with
// no finger down; the next touch on the playfield shows them again for the same held dart.
TEST_F(TouchPlay, TheLandingPreviewGoesWhenAReleaseThrowsNothing) {
  Blocker();
  Play();
  Drag(kDown, kEnd, 4);
  ASSERT_NE(Preview(), nullptr);
  ASSERT_NE(Held(), nullptr);
  ASSERT_TRUE(Preview()->IsShown());
  Touches().PushMove(0, {270, 480});
  Frame();
  Lift({270, 480});
  EXPECT_EQ(Count("throw"), 0u);
  EXPECT_FALSE(Preview()->IsShown()) << "no mark left on screen with no finger down";
  EXPECT_TRUE(Preview()->DotPositions().empty()) << "no dot of the arc either";
  RunFrames(3);
  EXPECT_FALSE(Preview()->IsShown());
  Dart* held = Held();
  Drag(kDown, kEnd, 4);
  EXPECT_EQ(Held(), held) << "the same dart, still held";
  EXPECT_TRUE(Preview()->IsShown()) << "the next touch shows it again";
}

// A held dart is only thrown by the player letting go: a finger taken away (the window losing
// focus, the page's touch cancelled by the system) throws nothing, leaves no mark, and the
// dart stays for the next touch.
TEST_F(TouchPlay, AFingerTakenAwayThrowsNothing) {
  const std::vector<std::pair<const char*, std::function<void()>>> endings = {
      {"the window lost focus",
       [&] {
         SDL_Event event{};
         event.type = SDL_WINDOWEVENT;
         event.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
         Touches().HandleEvent(event, {540, 960}, {540, 960});
       }},
      {"the touch was cancelled", [&] { Touches().PushCancel(0); }},
  };
  Play();
  for (const auto& [how, end] : endings) {
    SCOPED_TRACE(how);
    Drag(kDown, kEnd, 4);
    Dart* held = Held();
    ASSERT_NE(held, nullptr);
    ASSERT_TRUE(Preview()->IsShown());
    end();
    RunFrames(3);
    EXPECT_EQ(Count("throw"), 0u);
    EXPECT_EQ(held->DartState(), DartStates::Idle);
    EXPECT_EQ(Held(), held);
    EXPECT_FALSE(Preview()->IsShown());
  }
  Drag(kDown, kEnd, 4);
  Lift(kEnd);
  EXPECT_EQ(Count("throw"), 1u) << "the next touch throws as ever";
}

// The throw the preview marks is the throw the dart flies: for each finger place at one scene
// (the first stage's three balloons and an obstacle of the test's own), the marked balloon is the
// one the flown dart bursts first, the marked obstacle the one it sticks in, and with nothing
// marked the ground mark lies where its tip comes down.
TEST_F(TouchPlay, TheFirstHitMarkIsWhatTheThrownDartMeetsFirst) {
  Play();
  Stage* stage = Manager().ActiveStage();
  ASSERT_NE(stage, nullptr);
  ASSERT_EQ(stage->Targets().size(), 3u);
  const GameSettings& settings = Container().Resolve<GameSettings>();
  // The finger whose held-still release aims at `ground`, by a few corrections of the aim rule.
  auto fingerFor = [&](const glm::vec3& ground) {
    glm::vec2 finger(Camera().WorldToScreenPoint(ground));
    for (int i = 0; i < 12; ++i)
      finger += glm::vec2(Camera().WorldToScreenPoint(ground)) -
                glm::vec2(Camera().WorldToScreenPoint(
                    AimRule::ReleasePoint(Camera(), finger, settings, kLongHeld)));
    return finger;
  };
  const glm::vec3 eye = Container().Resolve<MainCam>().GetObject().GetWorldPosition();
  auto behind = [&](const glm::vec3& p) { return eye + (p - eye) * (eye.y / (eye.y - p.y)); };
  // An obstacle on the left of the open playfield near the player, clear of the balloons.
  const glm::vec3 blockAt(-1.5f, 0.4f, -1.8f);
  NonTarget& block = Obstacle(blockAt, {1.2f, 0.8f, 1.2f}, "Test Block");

  enum class Aimed { kMiddle, kLeft, kShortOfMiddle, kObstacle, kGround };
  struct Case {
    const char* name;
    Aimed aimed;
  };
  const Case cases[] = {
      {"aimed through the middle balloon", Aimed::kMiddle},
      {"aimed through the left balloon", Aimed::kLeft},
      // Straight below the middle balloon on screen, the first finger whose aim ray misses it:
      // the arc, coming down more steeply than the line of sight, still meets it.
      {"aimed at the ground just short of the middle balloon", Aimed::kShortOfMiddle},
      {"aimed at the obstacle", Aimed::kObstacle},
      {"aimed at open playfield", Aimed::kGround},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    engine::Object& left = stage->Targets()[0]->GetObject();
    engine::Object& middle = stage->Targets()[1]->GetObject();
    glm::vec2 finger = fingerFor(behind(middle.GetWorldPosition()));
    engine::Object* expected = &middle;
    switch (c.aimed) {
      case Aimed::kMiddle:
        break;
      case Aimed::kLeft:
        finger = fingerFor(behind(left.GetWorldPosition()));
        expected = &left;
        break;
      case Aimed::kShortOfMiddle:
        while (TheAim()
                   .TargetThrough(
                       AimRule::AimPoint(Camera(), finger, glm::vec3(0), settings, kLongHeld))
                   .y > 0.01f)
          finger.y += 4;
        break;
      case Aimed::kObstacle:
        finger = fingerFor(blockAt);
        expected = &block.GetObject();
        break;
      case Aimed::kGround:
        finger = fingerFor({1.6f, 0, -1.6f});
        expected = nullptr;
        break;
    }
    ASSERT_GT(finger.y, 0);
    ASSERT_LT(finger.y, 960);
    HoldAt(finger);
    LandingPreview* preview = Preview();
    ASSERT_TRUE(preview && preview->IsShown());
    EXPECT_EQ(preview->MarkedObject(), expected)
        << "marked " << (preview->MarkedObject() ? preview->MarkedObject()->GetName() : "nothing");
    const glm::vec3 mark = preview->LandingPoint();
    const engine::Ref<Dart> thrown(Held());
    ASSERT_TRUE(thrown);
    std::vector<std::pair<engine::Ref<engine::Object>, bool>> balloons;
    for (Target* t : stage->Targets()) balloons.emplace_back(t->GetObject(), t->IsInactived());
    events_.clear();
    Lift(finger);
    engine::Object* first = nullptr;
    for (int i = 0; i < 240 && Count("land") == 0; ++i) {
      for (auto& [balloon, burst] : balloons) {
        const Target* t = balloon ? balloon->GetComponent<Target>() : nullptr;
        if (!burst && (!t || t->IsInactived())) {
          burst = true;
          if (!first) first = balloon.Get();
        }
      }
      Frame();
    }
    ASSERT_EQ(Count("land"), 1u);
    ASSERT_TRUE(thrown);
    // A dart meets the obstacle when it sticks in it or its tip comes down on it.
    const auto* tip = thrown->Display()->GetObject().GetComponentInChildren<DartStoper>();
    ASSERT_NE(tip, nullptr);
    const glm::vec3 landed = tip->GetObject().GetWorldPosition();
    const glm::vec3 off = glm::abs(landed - blockAt) - glm::vec3(0.6f, 0.4f, 0.6f);
    if (!first && glm::all(glm::lessThan(off, glm::vec3(0.15f)))) first = &block.GetObject();
    for (engine::Object* o = thrown->GetObject().GetParent(); o && !first; o = o->GetParent())
      if (o == &block.GetObject()) first = o;
    EXPECT_EQ(first, expected) << "the dart met "
                               << (first ? first->GetName() : std::string("nothing"));
    if (!expected) {
      EXPECT_LT(glm::distance(glm::vec2(landed.x, landed.z), glm::vec2(mark.x, mark.z)), 0.12f);
    }
    // The next case starts from a fresh stage.
    Manager().gameStateSubject.Emit(GameStates::Lobby);
    Frame();
    Play();
    stage = Manager().ActiveStage();
    ASSERT_NE(stage, nullptr);
  }
}

// Wherever on the playfield the finger is held (down to the bottom edge), once the aim has risen
// above it, the mark shows clear of the fingertip (outside a finger pad's disc round the touch)
// and at least half the arc's dots are seen (on screen, not behind the held dart). How far the
// mark is and how many dots show are printed too.
TEST_F(TouchPlay, AMarkShowsWhereverTheFingerIsHeld) {
  constexpr float kDotClear = 10;  // a dot this far from the dart's line on screen is seen
  constexpr float kFingerPad = 0.08f * 540;  // a fingertip's radius on a 540 px wide phone
  const glm::vec2 places[] = {{270, 930}, {60, 900},  {480, 880}, {270, 800},
                              {150, 720}, {400, 650}, {270, 560}};
  for (const glm::vec2 at : places) {
    SCOPED_TRACE("finger at " + std::to_string(at.x) + ", " + std::to_string(at.y));
    Manager().gameStateSubject.Emit(GameStates::Lobby);
    Frame();
    Play();
    HoldAt(at);
    LandingPreview* preview = Preview();
    ASSERT_TRUE(preview && preview->IsShown());
    const glm::vec2 mark(Camera().WorldToScreenPoint(preview->MarkPoint()));
    // The held dart on screen: from its tip through its middle to as far again behind.
    ASSERT_NE(Held(), nullptr);
    const auto* tip = Held()->Display()->GetObject().GetComponentInChildren<DartStoper>();
    ASSERT_NE(tip, nullptr);
    const glm::vec2 front(Camera().WorldToScreenPoint(tip->GetObject().GetWorldPosition()));
    const glm::vec2 middle(Camera().WorldToScreenPoint(Held()->Display()->Position()));
    const glm::vec2 back = middle + (middle - front);
    int seen = 0;
    const std::vector<glm::vec3> dots = preview->DotPositions();
    for (const glm::vec3& dot : dots) {
      const glm::vec2 d(Camera().WorldToScreenPoint(dot));
      const glm::vec2 along = back - front;
      const float f = glm::clamp(glm::dot(d - front, along) / glm::dot(along, along), 0.0f, 1.0f);
      const bool onScreen = d.x >= 0 && d.x <= 540 && d.y >= 0 && d.y <= 960;
      seen += onScreen && glm::distance(d, front + along * f) >= kDotClear ? 1 : 0;
    }
    std::printf("finger %.0f,%.0f: mark %.0f px away, %d of %zu dots seen\n", at.x, at.y,
                glm::distance(mark, at), seen, dots.size());
    EXPECT_GT(glm::distance(mark, at), kFingerPad) << "the mark is under the finger";
    EXPECT_GE(2 * seen, static_cast<int>(dots.size())) << "the arc does not read";
    Lift(at);
  }
}

}  // namespace
}  // namespace game::testing
