// A tween made of steps on a timeline: tweens, intervals and callbacks, appended one after another,
// joined to run together, or inserted at a time. Built at once, it plays from the next frame.
//
//   Sequence seq = Tweens(scene).NewSequence(this);          // ends quietly with this component
//   seq.Append(DoScale(pic, 2.0f, 0.2f))                      // t 0   -> 0.2
//      .Join(tint)                                            // t 0   -> with the scale
//      .AppendInterval(0.7f)                                  // t 0.2 -> 0.9
//      .AppendCallback([this] { Show(); })                    // t 0.9
//      .Append(DoLocalMoveX(title, 0.0f, 0.4f));              // t 0.9 -> 1.3
//
// Time carries over between steps: a step that ends inside a frame hands the rest of the frame to
// the steps after it, so every step and callback lands on its own time whatever the frame rate
// (a callback at 1.0 s runs in the frame whose time reaches 1.0 s), and zero-length steps run in
// the frame that reaches them, in the order they were added.
//
// A tween given to a sequence belongs to it: the sequence runs it, and it no longer runs on its
// own. Its start values are read when its step begins. Looping restarts every step from the start
// values it read in the first pass, with the values put back first (latest step first).
// A step's own endless loops count as one pass. Killing a step through its handle silences it for
// the rest of the sequence's life (the sequence keeps its timing); Complete() and Pause() on a step
// do nothing: complete or pause the sequence. A step whose target is destroyed goes quiet while
// the rest of the sequence plays on; give the sequence a target of its own (NewSequence(owner) or
// SetTarget) when its callbacks must not outlive their owner.
#pragma once

#include <functional>

#include "engine/tween/Tween.h"

namespace engine {

class Sequence : public Tween {
 public:
  Sequence() = default;

  // Each takes a tween that has not started, is in no sequence and is still active; anything else,
  // or adding to a sequence that already started, is a programmer error and is ignored.
  Sequence& Append(const Tween& tween);
  // Starts together with the step added last (tween, interval or callback).
  Sequence& Join(const Tween& tween);
  Sequence& Insert(float time, const Tween& tween);
  // Puts the tween at the very start, pushing everything added so far back by its length.
  Sequence& Prepend(const Tween& tween);
  Sequence& AppendInterval(float seconds);
  Sequence& PrependInterval(float seconds);
  Sequence& AppendCallback(std::function<void()> callback);
  Sequence& InsertCallback(float time, std::function<void()> callback);

  // The chained settings of Tween, keeping the Sequence type.
  Sequence& SetDelay(float seconds) { return Chain(Tween::SetDelay(seconds)); }
  Sequence& SetLoops(int loops) { return Chain(Tween::SetLoops(loops)); }
  Sequence& SetRealTime(bool realTime = true) { return Chain(Tween::SetRealTime(realTime)); }
  Sequence& SetTarget(LivenessTarget target) { return Chain(Tween::SetTarget(target)); }
  Sequence& OnStart(std::function<void()> f) { return Chain(Tween::OnStart(std::move(f))); }
  Sequence& OnUpdate(std::function<void()> f) { return Chain(Tween::OnUpdate(std::move(f))); }
  Sequence& OnStepComplete(std::function<void()> f) {
    return Chain(Tween::OnStepComplete(std::move(f)));
  }
  Sequence& OnComplete(std::function<void()> f) { return Chain(Tween::OnComplete(std::move(f))); }
  Sequence& OnKill(std::function<void()> f) { return Chain(Tween::OnKill(std::move(f))); }

  // A sequence runs its timeline linearly; its steps carry the eases and offsets.
  Sequence& SetEase(Ease) = delete;
  Sequence& SetRelative(bool) = delete;
  Sequence& SetAdditive(bool) = delete;

 private:
  friend class TweenSystem;
  explicit Sequence(std::shared_ptr<detail::TweenNode> node) : Tween(std::move(node)) {}
  Sequence& Chain(Tween&) { return *this; }
  Sequence& Add(int placement, float time, const Tween& tween);
};

}  // namespace engine
