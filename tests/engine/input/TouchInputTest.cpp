// Touch input through its one path: fingers pushed by code, SDL mouse and touch events, and
// scripted touches, each turned into the finger events of the frames they belong to.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Object.h"
#include "engine/core/Scene.h"
#include "engine/input/TouchInput.h"
#include "engine/input/TouchScript.h"
#include "engine/reactive/Subscription.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiSystem.h"

namespace engine {
namespace {

// A fixed step of a sixtieth of a second, which lets the script tests turn seconds into exact
// frame numbers.
constexpr float kFrame = 1.0f / 60.0f;

// One finger callback as plain data, so that a test can compare a whole run of events with an
// expected list.
struct Event {
  std::string kind;  // "set" or "up"
  int finger;
  glm::vec2 position;
  uint64_t frame;
  bool overInterface;
  // Compares every field exactly, with no tolerance for the positions.
  friend bool operator==(const Event&, const Event&) = default;
};

// GoogleTest picks this up through argument-dependent lookup, so a failed comparison prints
// readable events instead of raw bytes.
std::ostream& operator<<(std::ostream& out, const Event& e) {
  return out << e.kind << " finger " << e.finger << " at (" << e.position.x << ", " << e.position.y
             << ") frame " << e.frame << (e.overInterface ? " over ui" : "");
}

// A 200 x 200 interface square at the top-left corner of `scene`, clickable.
Button& AddButtonTo(Scene& scene) {
  Object& canvas = scene.CreateObject("Canvas");
  canvas.AddComponent<Canvas>();
  Object& panel = scene.CreateObject("Panel", &canvas);
  auto& rect = panel.AddComponent<RectTransform>();
  rect.anchor = rect.pivot = {0, 0};
  rect.size = {200, 200};
  panel.AddComponent<Image>();
  return panel.AddComponent<Button>();
}

class TouchInputTest : public ::testing::Test {
 protected:
  TouchInputTest() {
    input_.OnFingerSet([this](const Finger& f) { Record("set", f); });
    input_.OnFingerUp([this](const Finger& f) { Record("up", f); });
  }
  void Record(const char* kind, const Finger& f) {
    events_.push_back({kind, f.index, f.screenPosition, scene_.Time().frame, f.isOverInterface});
  }
  void Frames(int count) {
    for (int i = 0; i < count; ++i) scene_.Frame(kFrame);
  }
  uint64_t NextFrame() const { return scene_.Time().frame + 1; }
  Button& AddButton() { return AddButtonTo(scene_); }

  Scene scene_;
  // Initialised from scene_, so it has to stay declared after it.
  TouchInput& input_ = TouchInput::Of(scene_);
  std::vector<Event> events_;
};

TEST_F(TouchInputTest, FingerSetEveryFrameWhileDownFromTheFirstAndFingerUpOnce) {
  const uint64_t first = NextFrame();
  input_.PushDown(0, {100, 200});
  Frames(1);
  input_.PushMove(0, {110, 220});
  Frames(2);
  input_.PushUp(0, {120, 240});
  // Three frames run but only the first yields an event: the up takes the place of that frame's
  // set, and the finger is gone afterwards.
  Frames(3);
  const std::vector<Event> expected = {
      {"set", 0, {100, 200}, first, false},
      {"set", 0, {110, 220}, first + 1, false},
      {"set", 0, {110, 220}, first + 2, false},
      {"up", 0, {120, 240}, first + 3, false},
  };
  EXPECT_EQ(events_, expected);
  EXPECT_TRUE(input_.Fingers().empty());
}

TEST_F(TouchInputTest, FingersKnowWhereTheyWereAndStarted) {
  std::vector<Finger> seen;
  input_.OnFingerSet([&](const Finger& f) { seen.push_back(f); });
  input_.PushDown(0, {10, 10});
  Frames(1);
  input_.PushMove(0, {30, 50});
  Frames(1);
  ASSERT_EQ(seen.size(), 2u);
  // A finger has no earlier place in its first frame, so its last position equals its start.
  EXPECT_EQ(seen[0].lastScreenPosition, glm::vec2(10, 10));
  EXPECT_EQ(seen[1].lastScreenPosition, glm::vec2(10, 10));
  // The delta is the present place minus that of the frame before: (30, 50) - (10, 10) = (20, 40).
  EXPECT_EQ(seen[1].ScreenDelta(), glm::vec2(20, 40));
  EXPECT_EQ(seen[1].startScreenPosition, glm::vec2(10, 10));
  // Age counts from the frame the finger went down in, so after two frames it is one step, not
  // two.
  EXPECT_NEAR(seen[1].age, kFrame, 1e-6);
  ASSERT_NE(input_.FindFinger(0), nullptr);
  EXPECT_EQ(input_.FindFinger(0)->screenPosition, glm::vec2(30, 50));
}

TEST_F(TouchInputTest, ATapBetweenTwoFramesIsNotLostAndATouchAfterItWaitsAFrame) {
  const uint64_t first = NextFrame();
  input_.PushDown(0, {5, 5});
  input_.PushUp(0, {6, 6});
  input_.PushDown(0, {7, 7});  // the same finger again: the next frame's touch
  input_.PushUp(0, {8, 8});
  // All four pushes wait for the first frame. That frame takes the first down and up and reports a
  // set and an up, both at the place of the up, (6, 6). The second touch is held back for the next
  // frame, and the third frame has nothing to report.
  Frames(3);
  const std::vector<Event> expected = {
      {"set", 0, {6, 6}, first, false},
      {"up", 0, {6, 6}, first, false},
      {"set", 0, {8, 8}, first + 1, false},
      {"up", 0, {8, 8}, first + 1, false},
  };
  EXPECT_EQ(events_, expected);
}

TEST_F(TouchInputTest, SeveralFingersAreIndependentAndStrayTouchesAreDropped) {
  const uint64_t first = NextFrame();
  input_.PushMove(3, {1, 1});  // never went down
  input_.PushUp(4, {1, 1});
  // Finger 2 is pushed before finger 1, but the events of a frame come in order of finger index,
  // whatever their kind: set 1 comes before set 2, and later set 1 before up 2.
  input_.PushDown(2, {20, 20});
  input_.PushDown(1, {10, 10});
  Frames(1);
  input_.PushUp(2, {21, 21});
  Frames(1);
  const std::vector<Event> expected = {
      {"set", 1, {10, 10}, first, false},
      {"set", 2, {20, 20}, first, false},
      {"set", 1, {10, 10}, first + 1, false},
      {"up", 2, {21, 21}, first + 1, false},
  };
  EXPECT_EQ(events_, expected);
}

TEST_F(TouchInputTest, TheMouseIsFingerZeroInPixels) {
  const glm::ivec2 window(270, 480), drawable(540, 960);  // a screen of two pixels per point
  SDL_Event e{};
  e.type = SDL_MOUSEMOTION;  // moving with no button down touches nothing
  e.motion.x = 5;
  e.motion.y = 5;
  input_.HandleEvent(e, window, drawable);
  e = {};
  e.type = SDL_MOUSEBUTTONDOWN;
  e.button.button = SDL_BUTTON_RIGHT;  // only the left button is a finger
  input_.HandleEvent(e, window, drawable);
  e.button.button = SDL_BUTTON_LEFT;
  e.button.which = SDL_TOUCH_MOUSEID;  // a touch seen as a mouse: the touch event counts
  input_.HandleEvent(e, window, drawable);
  e.button.which = 0;
  // Points are scaled by drawable over window, here 2: the press at (100, 200) is reported at
  // (200, 400) and the release at (120, 220) at (240, 440).
  e.button.x = 100;
  e.button.y = 200;
  input_.HandleEvent(e, window, drawable);
  const uint64_t first = NextFrame();
  Frames(1);
  e = {};
  e.type = SDL_MOUSEMOTION;
  // This place never shows in the events, because the release arrives before the next frame and
  // brings its own position.
  e.motion.x = 110;
  e.motion.y = 210;
  input_.HandleEvent(e, window, drawable);
  e = {};
  e.type = SDL_MOUSEBUTTONUP;
  e.button.button = SDL_BUTTON_LEFT;
  e.button.x = 120;
  e.button.y = 220;
  input_.HandleEvent(e, window, drawable);
  Frames(1);
  const std::vector<Event> expected = {
      {"set", 0, {200, 400}, first, false},
      {"up", 0, {240, 440}, first + 1, false},
  };
  EXPECT_EQ(events_, expected);
}

TEST_F(TouchInputTest, TouchScreenFingersTakeTheSmallestFreeIndexFromOne) {
  // SDL gives touch positions as fractions of the window, so with this size (0.5, 0.25) becomes
  // (270, 240) and (1, 1) becomes (540, 960).
  const glm::ivec2 size(540, 960);
  auto touch = [&](Uint32 type, SDL_FingerID id, float x, float y) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.touchId = 1;
    e.tfinger.fingerId = id;
    e.tfinger.x = x;
    e.tfinger.y = y;
    input_.HandleEvent(e, size, size);
  };
  const uint64_t first = NextFrame();
  // Index 0 belongs to the mouse, so SDL finger 900 becomes finger 1 and 901 becomes finger 2.
  touch(SDL_FINGERDOWN, 900, 0.5f, 0.25f);
  touch(SDL_FINGERDOWN, 901, 0.1f, 0.1f);
  Frames(1);
  touch(SDL_FINGERUP, 900, 0.5f, 0.5f);
  touch(SDL_FINGERMOTION, 777, 0.5f, 0.5f);  // a finger never seen going down
  Frames(1);
  // The up of 900 freed index 1 in the frame before, while 901 still holds index 2.
  touch(SDL_FINGERDOWN, 902, 1.0f, 1.0f);  // takes index 1 again
  Frames(1);
  ASSERT_EQ(events_.size(), 6u);
  EXPECT_EQ(events_[0], (Event{"set", 1, {270, 240}, first, false}));
  EXPECT_EQ(events_[1], (Event{"set", 2, {54, 96}, first, false}));
  EXPECT_EQ(events_[2], (Event{"up", 1, {270, 480}, first + 1, false}));
  EXPECT_EQ(events_[3], (Event{"set", 2, {54, 96}, first + 1, false}));
  EXPECT_EQ(events_[4], (Event{"set", 1, {540, 960}, first + 2, false}));
  EXPECT_EQ(events_[5], (Event{"set", 2, {54, 96}, first + 2, false}));
}

TEST_F(TouchInputTest, FingersOnTheInterfaceSaySoAndClickButtonsBeforeTheirUp) {
  Button& button = AddButton();
  std::vector<std::string> order;
  button.AddClickHandler([&] {
    order.push_back("click");
    button.GetObject().SetActive(false);  // the panel closes on its own click
  });
  input_.OnFingerUp([&](const Finger& f) {
    order.push_back("up");
    // The event says where the finger was when the frame's touches were applied; asking now
    // finds the panel gone.
    EXPECT_TRUE(f.IsOverInterface());
    EXPECT_FALSE(input_.IsOverInterface(f));
  });
  const uint64_t first = NextFrame();
  input_.PushDown(0, {100, 100});
  input_.PushDown(1, {300, 300});
  Frames(1);
  // Pressed at (100, 100) and released at (150, 150), both on the button, which makes it a click.
  input_.PushUp(0, {150, 150});
  Frames(1);
  EXPECT_EQ(order, (std::vector<std::string>{"click", "up"}));
  // The fourth event is the set of finger 1, which is still down; the checks below look at the
  // three before it.
  ASSERT_EQ(events_.size(), 4u);
  EXPECT_EQ(events_[0], (Event{"set", 0, {100, 100}, first, true}));
  EXPECT_EQ(events_[1], (Event{"set", 1, {300, 300}, first, false}));
  EXPECT_EQ(events_[2], (Event{"up", 0, {150, 150}, first + 1, true}));
}

TEST_F(TouchInputTest, HandlersOfADestroyedOwnerAreSkipped) {
  Object& owner = scene_.CreateObject("Owner");
  Component& component = owner.AddComponent<Component>();
  int calls = 0;
  input_.OnFingerSet(component, [&](const Finger&) { ++calls; });
  input_.PushDown(0, {1, 1});
  Frames(1);
  scene_.Destroy(owner);
  // The finger is still down in this frame, so a handler that outlived its owner would raise calls
  // to 2.
  Frames(1);
  EXPECT_EQ(calls, 1);
}

TEST_F(TouchInputTest, ReleaseAllLiftsEveryFingerOnce) {
  input_.PushDown(0, {1, 1});
  input_.PushDown(1, {2, 2});
  Frames(1);
  input_.ReleaseAll();
  input_.PushDown(2, {3, 3});  // arrives together with the release
  input_.ReleaseAll();
  // Fingers 0 and 1 had been down for a frame at the first release, while finger 2 had not reached
  // a frame at the second. The second release must lift finger 2 without lifting the other two
  // again, which gives 3 ups in all.
  Frames(2);
  int ups = 0;
  for (const Event& e : events_) ups += e.kind == "up";
  EXPECT_EQ(ups, 3);
  EXPECT_TRUE(input_.Fingers().empty());
}

// A finger on a button ends in one of the ways a phone ends it; only the player's own lift is
// a release: a finger taken away is cancelled, clicks nothing and says so in its finger-up.
TEST_F(TouchInputTest, AFingerTakenAwayIsCancelledAndClicksNothing) {
  struct Case {
    const char* how;
    std::function<void(TouchInput&)> end;
    bool cancelled;
  };
  const glm::ivec2 size{540, 960};
  auto sdlFinger = [&](TouchInput& input, Uint32 type) {
    SDL_Event event{};
    event.type = type;
    event.tfinger.touchId = 7;
    event.tfinger.fingerId = 42;
    event.tfinger.x = 100.0f / size.x;
    event.tfinger.y = 100.0f / size.y;
    input.HandleEvent(event, size, size);
  };
  const std::vector<Case> cases = {
      {"lifted", [&](TouchInput& input) { sdlFinger(input, SDL_FINGERUP); }, false},
      {"the window lost focus",
       [&](TouchInput& input) {
         SDL_Event event{};
         event.type = SDL_WINDOWEVENT;
         event.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
         input.HandleEvent(event, size, size);
       },
       true},
      {"the page's touch was cancelled",
       [&](TouchInput& input) {
         input.CancelTouch(42);
         sdlFinger(input, SDL_FINGERUP);  // a late lift for it changes nothing
       },
       true},
      {"a cancel for another touch",
       [&](TouchInput& input) {
         input.CancelTouch(43);
         sdlFinger(input, SDL_FINGERUP);
       },
       false},
      {"cancelled by code", [&](TouchInput& input) { input.PushCancel(1); }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    Scene scene;
    TouchInput& input = TouchInput::Of(scene);
    int clicks = 0;
    AddButtonTo(scene).AddClickHandler([&] { ++clicks; });
    std::vector<Finger> ups;
    input.OnFingerUp([&](const Finger& f) { ups.push_back(f); });
    sdlFinger(input, SDL_FINGERDOWN);
    scene.Frame(kFrame);
    c.end(input);
    scene.Frame(kFrame);
    ASSERT_EQ(ups.size(), 1u);
    EXPECT_EQ(ups[0].cancelled, c.cancelled);
    EXPECT_EQ(clicks, c.cancelled ? 0 : 1);
    EXPECT_TRUE(input.Fingers().empty());
  }
}

TEST_F(TouchInputTest, ScriptedTouchesArriveInTheFrameTheirGameTimeIsReached) {
  auto script = ParseTouchScript(R"([
      {"t": 0.05, "x": 100, "y": 700, "action": "down"},
      {"t": 0.1, "x": 120, "y": 650, "action": "move"},
      {"t": 0.1, "x": 125, "y": 640, "action": "up"},
      {"t": 0.1, "x": 10, "y": 10, "action": "down", "finger": 1},
      {"t": 0.15, "x": 10, "y": 10, "action": "up", "finger": 1}])",
                                 "throw.json");
  ASSERT_TRUE(script) << script.Error().message;
  // At 0.1 s the script moves and lifts finger 0 and puts finger 1 down. The move leaves no event
  // of its own, because the up falls in the same frame and its place, (125, 640), is the one
  // reported.
  input_.PlayScript(*script);
  EXPECT_TRUE(input_.IsScriptPlaying());
  Frames(10);
  // Ten frames reach about 0.167 s, past the last touch at 0.15 s.
  EXPECT_FALSE(input_.IsScriptPlaying());
  // Frame n ends at n / 60 s: 0.05 is frame 3, 0.1 frame 6, 0.15 frame 9.
  const std::vector<Event> expected = {
      {"set", 0, {100, 700}, 3, false}, {"set", 0, {100, 700}, 4, false},
      {"set", 0, {100, 700}, 5, false}, {"up", 0, {125, 640}, 6, false},
      {"set", 1, {10, 10}, 6, false},   {"set", 1, {10, 10}, 7, false},
      {"set", 1, {10, 10}, 8, false},   {"up", 1, {10, 10}, 9, false},
  };
  EXPECT_EQ(events_, expected);
}

TEST_F(TouchInputTest, ScriptTimeIsGameTime) {
  auto script = ParseTouchScript(R"([{"t": 0.05, "x": 1, "y": 2, "action": "down"}])", "slow.json");
  ASSERT_TRUE(script);
  input_.PlayScript(*script);
  scene_.GetClock().SetTimeScale(0.5f);  // game time runs at half speed: 0.05 s after 6 frames
  Frames(8);
  ASSERT_FALSE(events_.empty());
  // Six frames at half speed add up to 6 / 60 * 0.5 = 0.05 s, the time of the touch.
  EXPECT_EQ(events_.front().frame, 6u);
}

// A touch screen tracks a few fingers: the ones that come down while the limit is held are not
// seen at all, from their down to their up, and a lifted finger frees its place for the next. A
// script holding thousands of fingers then costs no more a frame than a hand.
TEST_F(TouchInputTest, FingersBeyondTheLimitAreIgnoredAsATouchScreenWould) {
  constexpr int kHeld = 5000;
  std::string text = R"([{"t": 0, "x": 1, "y": 1, "action": "down"})";
  for (int finger = 1; finger <= kHeld; ++finger)
    text += R"(, {"t": 0.01, "x": 2, "y": 2, "action": "down", "finger": )" +
            std::to_string(finger) + "}";
  // Finger 3 lifts, and a finger coming down after that takes its place; an ignored finger's
  // moves and up are not seen either.
  text += R"(, {"t": 0.5, "x": 3, "y": 3, "action": "up", "finger": 3})";
  text += R"(, {"t": 0.5, "x": 4, "y": 4, "action": "move", "finger": 4000})";
  text += R"(, {"t": 0.6, "x": 5, "y": 5, "action": "down", "finger": 9000})";
  text += R"(, {"t": 0.7, "x": 6, "y": 6, "action": "up", "finger": 4000}])";
  auto script = ParseTouchScript(text, "crowd.json");
  ASSERT_TRUE(script) << script.Error().message;
  input_.PlayScript(*script);

  size_t mostInAFrame = 0;
  size_t heldInAFrame = 0;
  uint64_t frame = 0;
  input_.OnFingerSet([&](const Finger&) {
    if (scene_.Time().frame != frame) heldInAFrame = 0;
    frame = scene_.Time().frame;
    mostInAFrame = std::max(mostInAFrame, ++heldInAFrame);
  });
  Frames(180);  // 3 s of play
  EXPECT_FALSE(input_.IsScriptPlaying());
  EXPECT_EQ(mostInAFrame, TouchInput::kMaxFingers);
  // The first to come down are the ones tracked: the mouse finger and fingers 1 to 9 (the
  // limit counts the mouse), then 9000 in the place of 3.
  std::vector<int> held;
  for (const Finger& finger : input_.Fingers()) held.push_back(finger.index);
  EXPECT_EQ(held, (std::vector<int>{0, 1, 2, 4, 5, 6, 7, 8, 9, 9000}));
  // At most a hand's worth of finger events a frame, for the whole run.
  EXPECT_LE(events_.size(), TouchInput::kMaxFingers * 180);
  EXPECT_EQ(std::count_if(events_.begin(), events_.end(),
                          [](const Event& e) { return e.finger == 4000; }),
            0);
}

// The Back key is Esc on the desktop and the phone's own Back key: one press each time it goes
// down, in the frame after, with the fingers left as they were; a held key repeating, its
// release and other keys are no press. A script's "back" is the same press at its time.
TEST_F(TouchInputTest, TheBackKeyAndAScriptsBackArePressesOfTheirOwn) {
  std::vector<uint64_t> presses;
  const Subscription back =
      input_.BackSubject().Subscribe([&](const BackPress& p) { presses.push_back(p.frame); });
  const glm::ivec2 size(540, 960);
  auto key = [&](Uint32 type, SDL_Keycode sym, Uint8 repeat) {
    SDL_Event e{};
    e.type = type;
    e.key.keysym.sym = sym;
    e.key.repeat = repeat;
    input_.HandleEvent(e, size, size);
  };
  input_.PushDown(0, {100, 200});
  key(SDL_KEYDOWN, SDLK_ESCAPE, 0);
  const uint64_t first = NextFrame();
  Frames(1);
  key(SDL_KEYDOWN, SDLK_ESCAPE, 1);  // held: repeats
  key(SDL_KEYUP, SDLK_ESCAPE, 0);
  key(SDL_KEYDOWN, SDLK_SPACE, 0);
  key(SDL_KEYDOWN, SDLK_AC_BACK, 0);
  Frames(1);
  EXPECT_EQ(presses, (std::vector<uint64_t>{first, first + 1}));
  ASSERT_NE(input_.FindFinger(0), nullptr) << "a press of Back lifts no finger";

  presses.clear();
  auto script = ParseTouchScript(R"([{"t": 0.05, "action": "back"}])", "back.json");
  ASSERT_TRUE(script) << script.Error().message;
  Scene scene;
  TouchInput& input = TouchInput::Of(scene);
  const Subscription scripted =
      input.BackSubject().Subscribe([&](const BackPress& p) { presses.push_back(p.frame); });
  input.PlayScript(*script);
  for (int i = 0; i < 5; ++i) scene.Frame(kFrame);
  EXPECT_EQ(presses, (std::vector<uint64_t>{3})) << "0.05 s is frame 3";
}

}  // namespace
}  // namespace engine
