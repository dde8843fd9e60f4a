/*
 * Turns SDL events, script entries and pushed touches into one queue, then plays that queue out as
 * per-frame finger events. Event handling only appends to the queue; nothing reaches a handler
 * until OnInput, which feeds due script touches, applies the queue to the tracked fingers,
 * dispatches them and finally emits Back presses. Applying sets went-down and went-up marks on a
 * tracked finger, and dispatching reads them, then clears or erases them, so the two must
 * alternate. A touch that cannot be applied yet stays queued, with everything behind it, for the
 * next frame.
 */
#include "engine/input/TouchInput.h"

#include <algorithm>

#include "engine/render/Window.h"
#include "engine/ui/UiSystem.h"

namespace engine {

namespace {

// Fixed frame times summed in floating point drift: a touch due "now" must not slip a frame.
constexpr double kTimeTolerance = 1e-6;

// Wraps the handler with a Ref to its owner, tested on each event. The subscription itself stays
// in kept_ after the owner is gone; only the call is skipped.
Subject<Finger>::Handler Guarded(const Component& owner, TouchInput::Handler handler) {
  return [owner = Ref<const Component>(&owner), handler = std::move(handler)](const Finger& f) {
    if (owner) handler(f);
  };
}

}  // namespace

TouchInput::~TouchInput() {
  // The window's listener captures this, so it has to be removed before the members go.
  Disconnect();
}

TouchInput& TouchInput::Of(Scene& scene) {
  if (auto* system = scene.GetSystem<TouchInput>()) return *system;
  return scene.AddSystem(std::make_unique<TouchInput>(scene));
}

void TouchInput::OnFingerSet(const Component& owner, Handler handler) {
  Keep(fingerSet_.Subscribe(Guarded(owner, std::move(handler))));
}

void TouchInput::OnFingerUp(const Component& owner, Handler handler) {
  Keep(fingerUp_.Subscribe(Guarded(owner, std::move(handler))));
}

void TouchInput::PlayScript(TouchScript script) {
  script_ = std::move(script);
  scriptNext_ = 0;
}

void TouchInput::Connect(Window& window) {
  // Dropping the old listener first keeps at most one connection, so reconnecting never delivers
  // an event twice.
  Disconnect();
  window_ = &window;
  listenerId_ = window.AddEventListener([this](const SDL_Event& event) {
    HandleEvent(event, window_->WindowSize(), window_->DrawableSize());
  });
}

void TouchInput::Disconnect() {
  if (window_) window_->RemoveEventListener(listenerId_);
  window_ = nullptr;
  listenerId_ = 0;
}

void TouchInput::HandleEvent(const SDL_Event& event, glm::ivec2 windowSize,
                             glm::ivec2 drawableSize) {
  if (windowEventFilter_ && !windowEventFilter_(event)) return;
  // Clamping to 1 avoids a division by zero when a size is reported as 0.
  const glm::vec2 window(glm::max(windowSize, glm::ivec2(1)));
  const glm::vec2 drawable(glm::max(drawableSize, glm::ivec2(1)));
  // Mouse events come in window points. With an 800x600 window and a 1600x1200 drawable the scale
  // is 2, so a click at (100, 50) lands on pixel (200, 100).
  const glm::vec2 pointScale = drawable / window;
  switch (event.type) {
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      // Real touches also arrive as mouse events; the touch events already carry them.
      if (event.button.which == SDL_TOUCH_MOUSEID || event.button.button != SDL_BUTTON_LEFT) break;
      const glm::vec2 at = glm::vec2(event.button.x, event.button.y) * pointScale;
      const bool down = event.type == SDL_MOUSEBUTTONDOWN;
      // A release without a known press is dropped, such as the real button-up that follows
      // ReleaseAll, which has already cleared mouseDown_.
      if (down == mouseDown_) break;
      mouseDown_ = down;
      down ? PushDown(0, at) : PushUp(0, at);
      break;
    }
    case SDL_MOUSEMOTION:
      if (event.motion.which == SDL_TOUCH_MOUSEID || !mouseDown_) break;
      PushMove(0, glm::vec2(event.motion.x, event.motion.y) * pointScale);
      break;
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
      // Touches that SDL makes up from the mouse are the mouse finger already.
      if (event.tfinger.touchId == SDL_MOUSE_TOUCHID) break;
      // SDL gives touch positions as fractions of the window, so they scale by the drawable size
      // directly: 0.5 across 1600 pixels is 800.
      const glm::vec2 at = glm::vec2(event.tfinger.x, event.tfinger.y) * drawable;
      if (event.type == SDL_FINGERDOWN) {
        PushDown(TouchIndexFor(event.tfinger.fingerId), at);
        break;
      }
      const auto it = touchIndex_.find(event.tfinger.fingerId);
      // An id is unknown here once CancelTouch or ReleaseAll has forgotten it; its remaining
      // motion and up events end at this check.
      if (it == touchIndex_.end()) break;
      if (event.type == SDL_FINGERMOTION) {
        PushMove(it->second, at);
      } else {
        PushUp(it->second, at);
        // The number is free at once, while the up is still queued. A new touch may reuse it in
        // the same frame; Apply then holds its down back until the next one.
        touchIndex_.erase(it);
      }
      break;
    }
    case SDL_KEYDOWN:
      if (!event.key.repeat &&
          (event.key.keysym.sym == SDLK_ESCAPE || event.key.keysym.sym == SDLK_AC_BACK))
        PushBack();
      break;
    case SDL_WINDOWEVENT:
      if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) ReleaseAll();
      break;
    default:
      break;
  }
}

void TouchInput::CancelTouch(SDL_FingerID id) {
  const auto it = touchIndex_.find(id);
  if (it == touchIndex_.end()) return;
  PushCancel(it->second);
  touchIndex_.erase(it);
}

int TouchInput::TouchIndexFor(SDL_FingerID id) {
  if (auto it = touchIndex_.find(id); it != touchIndex_.end()) return it->second;
  // Tries 1, 2, 3 and so on until no current touch holds the number: with 1 and 3 in use, the new
  // finger gets 2.
  int index = 1;
  for (bool taken = true; taken; ++index) {
    taken = std::any_of(touchIndex_.begin(), touchIndex_.end(),
                        [index](const auto& entry) { return entry.second == index; });
    if (!taken) break;
  }
  touchIndex_[id] = index;
  return index;
}

// The pointer refers into fingers_, which Dispatch rebuilds, so it must not be kept across frames.
const Finger* TouchInput::FindFinger(int index) const {
  for (const Finger& finger : fingers_)
    if (finger.index == index) return &finger;
  return nullptr;
}

bool TouchInput::IsOverInterface(const Finger& finger) const {
  return IsOverInterface(finger.screenPosition);
}

bool TouchInput::IsOverInterface(glm::vec2 screen) const {
  return UiSystem::Of(scene_).IsOverInterface(screen);
}

void TouchInput::ReleaseAll() {
  for (const auto& [index, tracked] : tracked_) PushCancel(index);
  // Queued downs not yet applied are ended right after they land.
  std::vector<ScriptedTouch> lifts;
  // Collected first and pushed afterwards, because appending to the deque while iterating over it
  // would invalidate the iterators.
  for (const ScriptedTouch& touch : queue_)
    if (touch.action == TouchAction::Down)
      lifts.push_back({0, touch.position, TouchAction::Cancel, touch.finger});
  for (const ScriptedTouch& lift : lifts) Push(lift);
  mouseDown_ = false;
  touchIndex_.clear();
}

void TouchInput::OnInput(Scene&) {
  FeedScript();
  ApplyQueue();
  Dispatch();
  const BackPress press{scene_.Time().frame};
  // A handler that calls PushBack adds to the queue, not to this counter, so the loop ends.
  for (; backPresses_ > 0; --backPresses_) back_.Emit(press);
}

void TouchInput::FeedScript() {
  const double now = scene_.Time().time + kTimeTolerance;
  // Stops at the first entry not yet due, so an entry listed behind one with a later time waits
  // for it.
  while (scriptNext_ < script_.touches.size() && script_.touches[scriptNext_].t <= now)
    Push(script_.touches[scriptNext_++]);
}

void TouchInput::ApplyQueue() {
  while (!queue_.empty()) {
    // The refused touch stays at the front, which preserves arrival order across all fingers.
    if (!Apply(queue_.front())) break;
    queue_.pop_front();
  }
}

// Returns false only when the touch must wait for the next frame; a touch that is ignored still
// returns true, so that it leaves the queue.
bool TouchInput::Apply(const ScriptedTouch& touch) {
  auto it = tracked_.find(touch.finger);
  switch (touch.action) {
    case TouchAction::Down:
      if (it != tracked_.end()) {
        // Down again after coming up this frame: that is the next frame's touch.
        if (it->second.wentUp) return false;
        it->second.finger.screenPosition = touch.position;
        return true;
      } else {
        // Fingers that came up this frame are still tracked but not counted, so their places can
        // be taken immediately.
        const auto touching = std::count_if(tracked_.begin(), tracked_.end(),
                                            [](const auto& entry) { return !entry.second.wentUp; });
        if (static_cast<size_t>(touching) >= kMaxFingers) return true;  // not seen at all
        Tracked tracked;
        tracked.wentDown = true;
        Finger& f = tracked.finger;
        f.index = touch.finger;
        f.screenPosition = f.lastScreenPosition = f.startScreenPosition = touch.position;
        f.downFrame = scene_.Time().frame;
        tracked_.emplace(touch.finger, tracked);
      }
      return true;
    case TouchAction::Move:
      if (it != tracked_.end() && !it->second.wentUp)
        it->second.finger.screenPosition = touch.position;
      return true;
    case TouchAction::Up:
      if (it != tracked_.end() && !it->second.wentUp) {
        it->second.finger.screenPosition = touch.position;
        it->second.wentUp = true;
      }
      return true;
    case TouchAction::Cancel:
      // Ended where it last was: a cancel carries no position of its own.
      if (it != tracked_.end() && !it->second.wentUp)
        it->second.wentUp = it->second.cancelled = true;
      return true;
    case TouchAction::Back:
      ++backPresses_;
      return true;
  }
  return true;
}

void TouchInput::Dispatch() {
  // Leaving early cannot strand old entries in fingers_: the dispatch that erased the last tracked
  // finger had already rebuilt the list without it.
  if (tracked_.empty()) return;
  UiSystem& ui = UiSystem::Of(scene_);
  const FrameTime& time = scene_.Time();
  // Every finger's state for this frame is settled before any handler runs, so that handlers
  // see the same fingers whatever order they run in.
  fingers_.clear();
  for (auto& [index, tracked] : tracked_) {
    Finger& finger = tracked.finger;
    finger.age = tracked.wentDown ? 0 : finger.age + time.deltaTime;
    finger.isOverInterface = ui.IsOverInterface(finger.screenPosition);
    if (tracked.wentDown)
      finger.startedOverInterface = finger.startScreenPosition == finger.screenPosition
                                        ? finger.isOverInterface
                                        : ui.IsOverInterface(finger.startScreenPosition);
    if (tracked.wentUp) {
      finger.isDown = false;
      finger.cancelled = tracked.cancelled;
    } else {
      fingers_.push_back(finger);
    }
  }
  // Handlers only queue touches, so the tracked fingers stay as they are while events go out.
  for (auto& [index, tracked] : tracked_) {
    const Finger finger = tracked.finger;
    if (tracked.wentDown) {
      // The press goes to the start position even if the finger moved within the frame, so the
      // interface sees it where it landed.
      ui.PointerDown(index, finger.startScreenPosition);
      fingerDown_.Emit(finger);
    }
    // A finger that came down and up between two frames still touched the screen once.
    if (!tracked.wentUp || tracked.wentDown) {
      Finger set = finger;
      set.isDown = true;
      fingerSet_.Emit(set);
    }
    if (tracked.wentUp) {
      finger.cancelled ? ui.PointerCancel(index) : ui.PointerUp(index, finger.screenPosition);
      fingerUp_.Emit(finger);
    }
  }
  for (auto it = tracked_.begin(); it != tracked_.end();) {
    Tracked& tracked = it->second;
    if (tracked.wentUp) {
      it = tracked_.erase(it);
      continue;
    }
    tracked.wentDown = false;
    // Done after the handlers have read the delta; a finger that does not move next frame then
    // reports a delta of zero.
    tracked.finger.lastScreenPosition = tracked.finger.screenPosition;
    ++it;
  }
}

}  // namespace engine
