// A handle to a running tween: query it, stop it, and set it up with chained calls. Cheap to copy;
// a default-constructed handle is inactive, and every call on an inactive handle is harmless.
//
//   _scaleTween = DoScale(text, 1.3f, 0.2f).SetEase(Ease::OutBack).OnComplete([this] { Done(); });
//   ...
//   if (_scaleTween.IsActive()) _scaleTween.Kill();   // stops where it stands
//
// Lifetime: a tween becomes inactive when it completes, is killed, or its liveness target (the
// object it moves, or the one given with SetTarget) is destroyed. The last ends it quietly: no
// further write to the value and no callback of any kind.
//
// Timing: a tween first moves in the animation phase of the next frame to begin after it was made
// (a hook that makes one mid-frame does not give it the time that frame had already used), and
// reads its start value then, after its delay, not when it is made. The delay, loops, relative and
// additive settings are read when it starts; the ease, clock, target and callbacks may change at
// any time.
#pragma once

#include <functional>
#include <memory>

#include "engine/core/Handle.h"
#include "engine/tween/Ease.h"

namespace engine {

namespace detail {
class TweenNode;
}

// What a tween watches to know whether it may still touch its value: an object, a component, or
// nothing. An empty Ref stands for a target that is already gone (the tween ends at its first
// update); nullptr stands for no target at all.
class LivenessTarget {
 public:
  LivenessTarget() = default;
  LivenessTarget(std::nullptr_t) {}
  LivenessTarget(const Handled* target)
      : set_(target != nullptr), id_(target ? target->GetHandleId() : HandleId{}) {}
  LivenessTarget(const Handled& target) : LivenessTarget(&target) {}
  template <class T>
  LivenessTarget(const Ref<T>& ref) : set_(true), id_(ref ? ref->GetHandleId() : HandleId{}) {}

  bool IsSet() const { return set_; }
  HandleId Id() const { return id_; }

 private:
  bool set_ = false;
  HandleId id_;
};

class Tween {
 public:
  Tween() = default;

  // Not completed, not killed, target alive. True while waiting for its delay or paused.
  bool IsActive() const;
  // Active and not paused.
  bool IsPlaying() const;

  // Stops where it stands: the value keeps what the last update wrote, OnComplete does not fire,
  // OnKill does. With `complete`, the same as Complete(). No-op on an inactive tween.
  void Kill(bool complete = false);
  // Jumps to the end: the end values are written, the steps of a sequence that had not run yet run
  // (callbacks included) and OnComplete fires. An endless tween ends after its current pass.
  // Called from the tween's own callback, it takes effect as soon as that update returns.
  void Complete();
  void Pause();
  void Play();

  Tween& SetEase(Ease ease);
  Tween& SetDelay(float seconds);
  // Passes: 1 by default; -1 repeats without end. Each pass restarts from the start values read
  // when the tween first began.
  Tween& SetLoops(int loops);
  // The end given to the builder is an offset from the start value.
  Tween& SetRelative(bool relative = true);
  // Adds its change to the value each frame instead of writing the value, so that several additive
  // tweens on the same value sum (two +1 and +2 moves end at start + 3) and it stacks on top of
  // whatever else moves the value. Its offset is end - start (or the given offset when relative).
  Tween& SetAdditive(bool additive = true);
  // Runs on real frame time, which the time scale does not slow or stop. A step of a sequence runs
  // on its sequence's time whatever it says.
  Tween& SetRealTime(bool realTime = true);
  // The tween ends quietly once `target` is destroyed.
  Tween& SetTarget(LivenessTarget target);

  // OnStart fires once, when the first pass begins (after the delay). OnUpdate after every update.
  // OnStepComplete at the end of each pass but the last. OnComplete when it completes (for a step
  // of a looping sequence: each time the sequence's pass reaches its end). OnKill on Kill().
  Tween& OnStart(std::function<void()> callback);
  Tween& OnUpdate(std::function<void()> callback);
  Tween& OnStepComplete(std::function<void()> callback);
  Tween& OnComplete(std::function<void()> callback);
  Tween& OnKill(std::function<void()> callback);

  // Length of one pass, without the delay.
  float Duration() const;
  int CompletedLoops() const;

  friend bool operator==(const Tween& a, const Tween& b) { return a.node_ == b.node_; }

 protected:
  friend class TweenSystem;
  friend class Sequence;
  explicit Tween(std::shared_ptr<detail::TweenNode> node) : node_(std::move(node)) {}

  std::shared_ptr<detail::TweenNode> node_;
};

}  // namespace engine
