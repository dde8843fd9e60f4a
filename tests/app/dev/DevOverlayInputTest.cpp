// The developer overlay's rules for keys and touches: which keys toggle it, and which touches it
// holds back from the game.
#include <gtest/gtest.h>

#include <SDL.h>

#include <iterator>

#include "app/DevOverlay.h"
#include "engine/core/Scene.h"
#include "engine/input/TouchInput.h"

namespace {

// The event starts zeroed, so fields not set here hold no stray values. A nonzero `repeat` is how
// SDL marks the extra key-downs of a held key.
SDL_Event Key(SDL_Keycode key, bool down = true, int repeat = 0) {
  SDL_Event event{};
  event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  event.key.keysym.sym = key;
  event.key.repeat = static_cast<Uint8>(repeat);
  return event;
}

TEST(DevOverlayInputTest, F1AndTheBackquoteToggleOnceAPress) {
  // `typing` matters only for the backquote, which is also a character to type: F1 toggles either
  // way. Releases and repeats don't count, so holding F1 toggles once.
  const struct {
    SDL_Event event;
    bool typing, toggles;
  } cases[] = {
      {Key(SDLK_F1), false, true},         {Key(SDLK_F1), true, true},
      {Key(SDLK_BACKQUOTE), false, true},  {Key(SDLK_BACKQUOTE), true, false},
      {Key(SDLK_F1, false), false, false}, {Key(SDLK_F1, true, 1), false, false},
      {Key(SDLK_F2), false, false},        {Key(SDLK_a), false, false},
  };
  for (size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(app::IsOverlayToggle(cases[i].event, cases[i].typing), cases[i].toggles) << i;
}

// SDL_Event is a union, so the position must go into the member that matches the type: `motion`
// for moves, `button` for presses and releases.
SDL_Event Mouse(Uint32 type, int x, int y) {
  SDL_Event event{};
  event.type = type;
  if (type == SDL_MOUSEMOTION) {
    event.motion.x = x;
    event.motion.y = y;
  } else {
    event.button.button = SDL_BUTTON_LEFT;
    event.button.x = x;
    event.button.y = y;
  }
  return event;
}

// The overlay's rule in the touch input the game listens to.
class HeldTouchesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The filter returns true to let an event through, hence the negation. It reads the flag at
    // each event, so a test can flip it between sends.
    input_.SetWindowEventFilter(
        [this](const SDL_Event& e) { return !app::HeldBackFromGame(e, overlayWantsMouse_); });
    input_.OnFingerDown([this](const engine::Finger&) { ++downs_; });
    input_.OnFingerUp([this](const engine::Finger&) { ++ups_; });
  }
  void Send(const SDL_Event& event) {
    // The two equal sizes leave positions unscaled: a move to (40, 40) is expected at (40, 40).
    input_.HandleEvent(event, {540, 960}, {540, 960});
    scene_.Frame(1 / 60.f);
  }

  engine::Scene scene_;
  // Must stay declared after `scene_`, because members are initialised in declaration order.
  engine::TouchInput& input_ = engine::TouchInput::Of(scene_);
  bool overlayWantsMouse_ = false;
  int downs_ = 0, ups_ = 0;
};

TEST_F(HeldTouchesTest, APressOnTheOverlayNeverReachesTheGame) {
  overlayWantsMouse_ = true;
  Send(Mouse(SDL_MOUSEBUTTONDOWN, 40, 40));
  Send(Mouse(SDL_MOUSEMOTION, 60, 300));
  Send(Mouse(SDL_MOUSEBUTTONUP, 60, 300));
  SDL_Event finger{};
  finger.type = SDL_FINGERDOWN;
  finger.tfinger.touchId = 3;
  finger.tfinger.fingerId = 9;
  Send(finger);
  EXPECT_EQ(downs_, 0);
  EXPECT_EQ(ups_, 0);
  EXPECT_TRUE(input_.Fingers().empty());

  overlayWantsMouse_ = false;
  Send(Mouse(SDL_MOUSEBUTTONDOWN, 300, 600));
  EXPECT_EQ(downs_, 1) << "away from the overlay the game hears the press";
}

TEST_F(HeldTouchesTest, AFingerDownInTheGameIsReleasedOverTheOverlay) {
  Send(Mouse(SDL_MOUSEBUTTONDOWN, 300, 600));
  // The overlay claims the mouse mid-press. The move and the release must still pass, or the
  // game's finger would stay down.
  overlayWantsMouse_ = true;
  Send(Mouse(SDL_MOUSEMOTION, 40, 40));
  ASSERT_EQ(input_.Fingers().size(), 1u);
  EXPECT_EQ(input_.Fingers()[0].screenPosition, glm::vec2(40, 40));
  Send(Mouse(SDL_MOUSEBUTTONUP, 40, 40));
  EXPECT_EQ(downs_, 1);
  EXPECT_EQ(ups_, 1);
  EXPECT_TRUE(input_.Fingers().empty());
}

}  // namespace
