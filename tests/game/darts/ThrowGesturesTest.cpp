// The gestures a player tries, through the touch front of the composed game on the real assets:
// taps, short and long flicks, slow drags, each toward one balloon, with balloons at several
// places of the screen. Each gesture is judged as the player judges it: the balloon it points at
// bursts. The table of every outcome is printed, so a change of the aim settings shows its hit
// rate.
//
// One release rule serves every gesture, so not all of them can land: the stroke that carries a
// short flick from the bottom up to a balloon also carries a fast stroke that already ends on a
// balloon past it, and a finger held on rises its aim above itself (so that the mark of what it
// will hit shows clear of the fingertip), which carries a finger held on a balloon past it. The
// gestures the game teaches and a newcomer tries first (a tap, a short flick up from the bottom,
// a drag that puts the ring of what the throw will hit onto a balloon and rests before letting
// go, and on the first stage the same with the held dart lined up on it) must hit; the rest are
// measured.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <glm/glm.hpp>
#include <memory>
#include <string>
#include <vector>

#include "../support/GameFixture.h"
#include "engine/core/Object.h"
#include "engine/core/Random.h"
#include "engine/input/TouchInput.h"
#include "engine/render/Camera.h"
#include "game/core/GameSettings.h"
#include "game/darts/AimRule.h"
#include "game/darts/Dart.h"
#include "game/feedback/MainCam.h"
#include "game/hub/DataManager.h"
#include "game/hub/GameManager.h"
#include "game/stages/Stage.h"
#include "game/world/Target.h"

namespace game::testing {
namespace {

using testsupport::kFrame;

// Where the pointed-at balloon floats. The first stage's own three (its designed row, large
// balloons) and, for the rest, its middle balloon moved and shrunk to the size later stages use,
// to the places their balloons take: near, far, high, low, to either side.
struct Place {
  const char* name;
  int balloon;   // which of the first stage's balloons, in stage order
  bool moved;    // false: where the stage puts it, the others kept beside it (the first
                 // stage's own)
  glm::vec3 at;  // moved: here, alone
  float scale;   // moved: this size (the stage's are 2)
};

constexpr Place kPlaces[] = {
    {"first stage, left", 0, false, {}, 0},
    {"first stage, middle", 1, false, {}, 0},
    {"first stage, right", 2, false, {}, 0},
    {"small, middle", 1, true, {0, 3.5f, 0.5f}, 1},
    {"small, near", 1, true, {0, 2.7f, -0.9f}, 1},
    {"small, far left", 1, true, {-1.4f, 3.1f, 1.6f}, 1},
    {"small, high right", 1, true, {1.6f, 4.3f, -0.3f}, 1},
    {"small, far right", 1, true, {1.8f, 4.25f, 1.25f}, 1},
};

// A finger's path: where it comes down and where it is let go, relative to the balloon on the
// screen or to the screen itself, in frames of 1/60 s.
struct Gesture {
  const char* name;
  enum Start { kOnBalloon, kBelowIt, kBottomBelowIt, kBottomMiddle } start;
  // What is put on the balloon: the finger; the held dart (the finger as far below it as the
  // dart is held above the finger); or the ring that marks what the throw will hit once the aim
  // has risen above a held finger (the finger as far below it as the aim rises).
  enum OnIt { kFinger, kDart, kRing } onIt;
  float startY;    // kBottom*: the screen row it starts on (pixels of a 540 x 960 screen)
  float length;    // pixels toward the balloon; 0: all the way onto it
  int moveFrames;  // frames the finger travels
  int holdFrames;  // frames it rests before it is let go
  // Where it must hit: on every balloon, on the first stage's (the stage that teaches the
  // throw, with its large balloons), or nowhere in particular (measured only).
  enum Must { kEverywhere, kFirstStage, kMeasured } must;
};

constexpr Gesture kGestures[] = {
    {"tap on it", Gesture::kOnBalloon, Gesture::kFinger, 0, 0, 0, 3, Gesture::kEverywhere},
    {"flick ending on it", Gesture::kBelowIt, Gesture::kFinger, 200, 0, 8, 0, Gesture::kFirstStage},
    {"long flick from the bottom onto it", Gesture::kBottomBelowIt, Gesture::kFinger, 900, 0, 15, 0,
     Gesture::kMeasured},
    {"short quick flick up from the bottom", Gesture::kBottomBelowIt, Gesture::kFinger, 850, 250, 6,
     0, Gesture::kFirstStage},
    {"short slow flick up from the bottom", Gesture::kBottomBelowIt, Gesture::kFinger, 850, 250, 24,
     0, Gesture::kMeasured},
    {"short flick from the bottom middle toward it", Gesture::kBottomMiddle, Gesture::kFinger, 850,
     250, 12, 0, Gesture::kFirstStage},
    // The finger itself rested on the balloon: the risen aim throws past it (the ring shows that
    // before the release).
    {"slow drag onto it, rest, let go", Gesture::kBottomBelowIt, Gesture::kFinger, 880, 0, 60, 12,
     Gesture::kMeasured},
    {"slow drag onto it, let go moving", Gesture::kBottomBelowIt, Gesture::kFinger, 880, 0, 60, 0,
     Gesture::kMeasured},
    {"flick the dart onto it", Gesture::kBottomBelowIt, Gesture::kDart, 900, 0, 12, 0,
     Gesture::kMeasured},
    {"drag the dart onto it, rest, let go", Gesture::kBottomBelowIt, Gesture::kDart, 900, 0, 45, 12,
     Gesture::kFirstStage},
    // What the throw hint teaches.
    {"drag the ring onto it, rest, let go", Gesture::kBottomBelowIt, Gesture::kRing, 900, 0, 45, 12,
     Gesture::kEverywhere},
};

class ThrowGestures : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::Random::Shared().Seed(3);
    testsupport::GameConfig config = testsupport::RealAssetsConfig(data_.Path());
    game_ = testsupport::ComposeGame(config);
    ASSERT_TRUE(game_);
    testsupport::RunSeconds(game_->GetScene(), 1.1f);
  }

  GameManager& Manager() { return game_->GetGameManager(); }
  engine::Scene& Scene() { return game_->GetScene(); }
  void Frame() { Scene().Frame(kFrame); }

  // The first stage from the lobby, with its balloons arranged for `place`; the pointed-at one.
  Target* Arrange(const Place& place) {
    game_->GetContainer().Resolve<DataManager>().CurrentStage(0);
    Manager().gameStateSubject.Emit(GameStates::Lobby);
    Manager().gameStateSubject.Emit(GameStates::InGame);
    if (Manager().SubGameState() != SubGameStates::InGame_Play) return nullptr;
    Frame();
    std::vector<Target*> balloons = Manager().ActiveStage()->Targets();
    if (static_cast<int>(balloons.size()) <= place.balloon) return nullptr;
    Target* pointed = balloons[static_cast<size_t>(place.balloon)];
    if (place.moved) {
      for (Target* other : balloons)
        if (other != pointed) other->GetObject().SetActive(false);
      pointed->GetObject().SetWorldPosition(place.at);
      pointed->GetObject().SetLocalScale(glm::vec3(place.scale));
    }
    Frame();
    return pointed;
  }

  // Plays `gesture` toward `balloon` and waits for the dart to come down; whether it burst.
  bool Throw(const Gesture& gesture, const Target& balloon) {
    const engine::Camera& camera = *game_->GetContainer().Resolve<MainCam>().Camera();
    glm::vec2 at(camera.WorldToScreenPoint(balloon.GetObject().GetWorldPosition()));
    const float width = static_cast<float>(camera.ViewportSize().x);
    if (gesture.onIt == Gesture::kDart) at.y += AimRule::kHeldAboveFinger * width;
    if (gesture.onIt == Gesture::kRing) {
      const GameSettings& settings = game_->GetContainer().Resolve<GameSettings>();
      at.y += AimRule::AboveFinger(settings, 1e3) * width;
    }
    glm::vec2 down = at, up = at;
    switch (gesture.start) {
      case Gesture::kOnBalloon:
        break;
      case Gesture::kBelowIt:
        down = at + glm::vec2(0, gesture.startY);
        break;
      case Gesture::kBottomBelowIt:
        down = {at.x, gesture.startY};
        break;
      case Gesture::kBottomMiddle:
        down = {270, gesture.startY};
        break;
    }
    if (gesture.length > 0 && glm::distance(at, down) > gesture.length)
      up = down + glm::normalize(at - down) * gesture.length;
    engine::TouchInput& touches = engine::TouchInput::Of(Scene());
    touches.PushDown(0, down);
    Frame();
    for (int i = 1; i <= gesture.moveFrames; ++i) {
      touches.PushMove(0, glm::mix(down, up, static_cast<float>(i) / gesture.moveFrames));
      Frame();
    }
    for (int i = 0; i < gesture.holdFrames; ++i) Frame();
    touches.PushUp(0, up);
    Frame();
    const engine::Ref<Dart> dart(Manager().ActiveDart());
    for (int i = 0; i < 240 && dart && dart->DartState() != DartStates::End; ++i) Frame();
    const bool burst = balloon.IsInactived();
    // The camera's punch at a burst dies down before the next gesture: a finger's point in the
    // world moves with the camera.
    for (int i = 0; i < 30; ++i) Frame();
    return burst;
  }

  testsupport::TempDir data_;
  std::unique_ptr<testsupport::TestGame> game_;
};

TEST_F(ThrowGestures, EachGestureTowardABalloonBurstsIt) {
  std::vector<std::string> misses;
  int hits = 0, played = 0;
  std::printf("%-46s", "gesture \\ balloon");
  for (const Place& place : kPlaces) std::printf(" | %-19s", place.name);
  std::printf("\n");
  for (const Gesture& gesture : kGestures) {
    std::printf("%-46s", gesture.name);
    for (const Place& place : kPlaces) {
      Target* balloon = Arrange(place);
      ASSERT_NE(balloon, nullptr) << place.name;
      const bool hit = Throw(gesture, *balloon);
      ++played;
      hits += hit ? 1 : 0;
      const bool must = gesture.must == Gesture::kEverywhere ||
                        (gesture.must == Gesture::kFirstStage && !place.moved);
      if (must && !hit) misses.push_back(std::string(gesture.name) + " -> " + place.name);
      std::printf(" | %-19s", hit ? "hit" : must ? "MISS" : "miss (measured)");
    }
    std::printf("\n");
  }
  std::printf("hit %d of %d\n", hits, played);
  std::string missed;
  for (const std::string& m : misses) missed += "\n  " + m;
  EXPECT_TRUE(misses.empty()) << "missed " << misses.size() << " that must hit:" << missed;
}

}  // namespace
}  // namespace game::testing
