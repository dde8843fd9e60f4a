// Touch input: fingers from SDL events (the left mouse button is finger 0, real touch-screen
// fingers are 1 and up), from a touch script, or pushed by code (a bot), all through one path.
// Touches that arrive between frames are applied at the start of the next frame (OnInput), in
// arrival order; then, for every finger, in index order:
//   - the frame it goes down: the interface hears the press, then the finger-down handlers;
//   - every frame it touches the screen, its first included: the finger-set handlers;
//   - the frame it comes up: the interface hears the release (a click when it is still on the
//     button it pressed), then the finger-up handlers, once. A finger ended without the player
//     lifting it (focus lost, a touch the system took) is cancelled: no click, and its
//     finger-up says so (Finger::cancelled), so that nothing it began acts.
// A finger that goes down and up between two frames gets its finger-set and finger-up in the
// same frame, so a quick tap is never lost. Handlers run on the main thread inside OnInput; a
// touch they push waits for the next frame.
//
// At most kMaxFingers fingers touch at once, the mouse finger included, as a phone's screen
// tracks about ten: a finger that comes down while that many are down is ignored, as such a
// screen ignores it, from its down to its up (its moves and up are those of a finger not down),
// whether it came from SDL, a script or code. A lifted finger frees its place for the next.
//
// Positions are pixels of the drawable area, origin top-left, y down: the unit of the camera's
// viewport and of the interface layer's screen. Events pushed with SDL_PushEvent do not change
// SDL's mouse state, so nothing here reads it: the fingers are what the events said.
//
// The phone's Back key (Esc on the desktop; a script's "back") is a press of its own, in the same
// queue as the touches: its handlers run in the frame it is applied, after the fingers'.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <glm/glm.hpp>
#include <map>
#include <optional>
#include <vector>

#include "engine/core/Handle.h"
#include "engine/core/Scene.h"
#include "engine/input/Finger.h"
#include "engine/input/TouchScript.h"
#include "engine/reactive/Subject.h"

namespace engine {

class Window;

// One press of the Back key.
struct BackPress {
  uint64_t frame = 0;  // the frame it was applied in
};

class TouchInput : public SceneSystem {
 public:
  using Handler = std::function<void(const Finger&)>;
  static constexpr size_t kMaxFingers = 10;

  explicit TouchInput(Scene& scene) : scene_(scene) {}
  ~TouchInput() override;
  TouchInput(const TouchInput&) = delete;
  TouchInput& operator=(const TouchInput&) = delete;
  // The scene's touch input, made on first use.
  static TouchInput& Of(Scene& scene);

  // Global handlers, kept for the life of this system (the game's input front registers once).
  // With an owner, a handler is skipped once its owner is destroyed.
  void OnFingerDown(Handler handler) { Keep(fingerDown_.Subscribe(std::move(handler))); }
  void OnFingerSet(Handler handler) { Keep(fingerSet_.Subscribe(std::move(handler))); }
  void OnFingerUp(Handler handler) { Keep(fingerUp_.Subscribe(std::move(handler))); }
  void OnFingerSet(const Component& owner, Handler handler);
  void OnFingerUp(const Component& owner, Handler handler);
  // The same as subjects, for handlers that leave again.
  Subject<Finger>& FingerDownSubject() { return fingerDown_; }
  Subject<Finger>& FingerSetSubject() { return fingerSet_; }
  Subject<Finger>& FingerUpSubject() { return fingerUp_; }
  // Every press of the Back key, held keys repeating not counted again.
  Subject<BackPress>& BackSubject() { return back_; }
  void PushBack() { Push({0, {0, 0}, TouchAction::Back, 0}); }

  // Touches from code (the bot, tests): applied at the start of the next frame, in order. A
  // down for a finger already down moves it; a move or up for a finger not down is dropped, and
  // so is a down while kMaxFingers are down.
  void PushDown(int finger, glm::vec2 screen) { Push({0, screen, TouchAction::Down, finger}); }
  void PushMove(int finger, glm::vec2 screen) { Push({0, screen, TouchAction::Move, finger}); }
  void PushUp(int finger, glm::vec2 screen) { Push({0, screen, TouchAction::Up, finger}); }
  // The finger ends where it is without being lifted by the player: its finger-up carries
  // `cancelled`, and the interface clicks nothing.
  void PushCancel(int finger) { Push({0, {0, 0}, TouchAction::Cancel, finger}); }
  void Push(const ScriptedTouch& touch) { queue_.push_back(touch); }

  // Plays a script: each touch is applied in the first frame whose game time (scaled seconds
  // since the scene started) has reached its `t`; touches already due are applied in the next
  // frame. Replaces a script still playing.
  void PlayScript(TouchScript script);
  bool IsScriptPlaying() const { return scriptNext_ < script_.touches.size(); }

  // SDL events in window coordinates; `windowSize` and `drawableSize` turn them into pixels.
  void HandleEvent(const SDL_Event& event, glm::ivec2 windowSize, glm::ivec2 drawableSize);
  // Listens to the window's events until Disconnect or destruction; the window must outlive
  // the connection.
  void Connect(Window& window);
  void Disconnect();
  // Decides, for each SDL event (from HandleEvent or the connected window), whether it reaches
  // the fingers; an event it turns down is as if it never came (a debug overlay keeps the clicks
  // meant for itself). Empty lets every event through. Touches pushed by code and by a script
  // are never filtered.
  void SetWindowEventFilter(std::function<bool(const SDL_Event&)> accept) {
    windowEventFilter_ = std::move(accept);
  }

  // Fingers touching the screen now, in index order (they are up to date after OnInput).
  const std::vector<Finger>& Fingers() const { return fingers_; }
  const Finger* FindFinger(int index) const;
  // Asks the interface layer's hit test now, at the finger's current position.
  bool IsOverInterface(const Finger& finger) const;
  bool IsOverInterface(glm::vec2 screen) const;

  // Ends every finger as cancelled (each gets its finger-up at the next frame, nothing it began
  // acts): when focus is lost, a finger held then was not lifted by the player.
  void ReleaseAll();
  // The touch-screen finger SDL knows by `id` was taken by the browser or the system (a page's
  // `touchcancel`, which then never reaches SDL): it ends as cancelled at the next frame, and a
  // later SDL finger-up for it is dropped. Main thread, between frames; an unknown id is ignored.
  void CancelTouch(SDL_FingerID id);

  void OnInput(Scene& scene) override;

 private:
  struct Tracked {
    Finger finger;
    bool wentDown = false;
    bool wentUp = false;
    bool cancelled = false;
  };

  void Keep(Subscription subscription) { kept_.push_back(std::move(subscription)); }
  void FeedScript();
  // Applies queued touches until one would need a finger that already came up this frame.
  void ApplyQueue();
  bool Apply(const ScriptedTouch& touch);
  void Dispatch();
  int TouchIndexFor(SDL_FingerID id);

  Scene& scene_;
  Subject<Finger> fingerDown_, fingerSet_, fingerUp_;
  Subject<BackPress> back_;
  size_t backPresses_ = 0;  // applied this frame, told after the fingers
  std::vector<Subscription> kept_;
  std::deque<ScriptedTouch> queue_;
  std::map<int, Tracked> tracked_;
  std::vector<Finger> fingers_;
  TouchScript script_;
  size_t scriptNext_ = 0;
  std::map<SDL_FingerID, int> touchIndex_;
  bool mouseDown_ = false;
  Window* window_ = nullptr;
  int listenerId_ = 0;
  std::function<bool(const SDL_Event&)> windowEventFilter_;
};

}  // namespace engine
