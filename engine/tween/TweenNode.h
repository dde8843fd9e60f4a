// The running state behind a tween handle: delay, passes (loops), callbacks and the liveness
// target, shared by value tweens, sequence callbacks and sequences. Internal to the tween system;
// game code holds a Tween or Sequence handle instead.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/Handle.h"
#include "engine/tween/Ease.h"

namespace engine {

class Tween;
class Sequence;
class TweenSystem;

namespace detail {

// Two moments closer than this count as the same: float frame times summed over many frames must
// still land a step on the frame that reaches its time, never one frame later.
inline constexpr double kTimeEpsilon = 1e-5;

// Kept apart from the hot timing fields, and only allocated for tweens that have callbacks.
struct TweenCallbacks {
  std::function<void()> onStart;
  std::function<void()> onUpdate;
  std::function<void()> onStepComplete;
  std::function<void()> onComplete;
  std::function<void()> onKill;
};

class TweenNode {
 public:
  enum class State : uint8_t { Waiting, Playing, Completed, Killed };

  TweenNode() = default;
  TweenNode(const TweenNode&) = delete;
  TweenNode& operator=(const TweenNode&) = delete;
  virtual ~TweenNode() = default;

  // Moves the tween `dt` seconds on. Returns the part of dt left once it completed (0 while it
  // runs, or when it ended any other way), which a caller may hand to whatever comes next.
  double Advance(double dt);
  // Stops where it stands; OnKill fires when `notify`. Steps of a sequence stop with it, silently.
  void Kill(bool notify);
  // The target died: stops with no callback and no further write.
  void EndQuietly();
  // Runs to the end at once (an endless tween ends after its current pass). Asked from inside its
  // own update, it is done as soon as that update returns.
  void CompleteNow();
  // Back to its state before its first pass, with the values it wrote put back; for a sequence
  // that starts a pass again. Start values read earlier are kept. A killed tween stays killed.
  void Rewind();
  // Drops callbacks, accessors and steps once the tween is over, so that a callback holding the
  // tween's own handle does not keep it alive for ever.
  virtual void Release();

  // One pass, without the delay (a sequence lays its steps out to know it).
  virtual double PassDuration() { return duration_; }
  // Delay plus every pass; an endless tween counts one pass here.
  double TotalDuration();
  virtual bool Contains(const TweenNode* /*node*/) const { return false; }

  bool IsOver() const { return state_ >= State::Completed; }
  bool TargetAlive() const { return !hasTarget_ || HandleRegistry::Get().IsAlive(target_); }
  bool IsActive() const { return !IsOver() && TargetAlive(); }
  TweenCallbacks& Callbacks();

 protected:
  friend class engine::Tween;
  friend class engine::Sequence;
  friend class engine::TweenSystem;
  friend class SequenceNode;

  // Reads start values; runs once, when the first pass begins.
  virtual void Begin() {}
  // Shows the state at time `to` of the current pass, coming from `from` (from <= to).
  virtual void Seek(double from, double to) = 0;
  // Puts back what the tween wrote (only called after Begin).
  virtual void Undo() {}
  virtual void OnPassRestart() {}
  virtual void OnEnded() {}

  // Calls a callback in a way that survives the callback replacing its own slot.
  void Fire(std::function<void()> TweenCallbacks::*slot);
  double Run(double dt);

  // Settings, read when the tween starts.
  double duration_ = 0;
  double delay_ = 0;
  int loops_ = 1;  // < 0: endless
  Ease ease_ = Ease::OutQuad;
  bool hasEase_ = false;
  bool relative_ = false;
  bool additive_ = false;
  bool realTime_ = false;
  bool hasTarget_ = false;
  HandleId target_;

  // Progress.
  State state_ = State::Waiting;
  bool begun_ = false;
  bool nested_ = false;  // a step of a sequence, which runs it
  bool paused_ = false;
  bool advancing_ = false;
  bool completeRequested_ = false;
  int loopsDone_ = 0;
  double delayElapsed_ = 0;
  double loopTime_ = 0;

  std::unique_ptr<TweenCallbacks> callbacks_;
};

// A callback placed on a sequence's timeline.
class CallbackNode final : public TweenNode {
 public:
  explicit CallbackNode(std::function<void()> callback) : callback_(std::move(callback)) {}
  void Release() override;

 protected:
  void Seek(double from, double to) override;

 private:
  std::function<void()> callback_;
};

// Steps on a timeline: appended ones one after another, joined ones together with the previous
// step, inserted ones at a given time. The layout is computed when the sequence starts, so that
// settings given to a step after it was added (its delay, its loops) still count.
class SequenceNode final : public TweenNode {
 public:
  enum class Placement : uint8_t { Append, Join, Insert, Prepend, AppendInterval, PrependInterval };

  // False (and nothing added) when the step cannot be taken: the sequence already started, or
  // the step started, is already in a sequence, or contains this one.
  bool Add(Placement placement, double time, std::shared_ptr<TweenNode> node);
  double PassDuration() override;
  bool Contains(const TweenNode* node) const override;
  void Release() override;

 protected:
  void Begin() override;
  void Seek(double from, double to) override;
  void Undo() override;
  void OnPassRestart() override;
  void OnEnded() override;

 private:
  struct Entry {
    Placement placement;
    double time;
    std::shared_ptr<TweenNode> node;
  };
  struct Step {
    double start;
    TweenNode* node;
  };
  void Layout();

  std::vector<Entry> entries_;  // in the order they were added
  std::vector<Step> steps_;     // laid out, by start time, ties in the order added
};

// How a value tween moves between its start and end: vectors and floats linearly, rotations along
// the shortest arc. Additive tweens deal in contributions that can be stacked on a live value.
template <class T>
struct TweenMath {
  static T Identity() { return T(0); }
  static T Offset(const T& start, const T& by) { return start + by; }
  static T Delta(const T& from, const T& to) { return to - from; }
  static T At(const T& start, const T& /*end*/, const T& delta, float p) {
    return start + delta * p;
  }
  static T Part(const T& delta, float p) { return delta * p; }
  static T Shift(const T& value, const T& was, const T& now) { return value + (now - was); }
};

template <>
struct TweenMath<glm::quat> {
  static glm::quat Identity() { return glm::quat(1, 0, 0, 0); }
  static glm::quat Offset(const glm::quat& start, const glm::quat& by) { return start * by; }
  static glm::quat Delta(const glm::quat& from, const glm::quat& to) {
    return glm::inverse(from) * to;
  }
  static glm::quat At(const glm::quat& start, const glm::quat& end, const glm::quat&, float p) {
    return glm::slerp(start, end, p);
  }
  static glm::quat Part(const glm::quat& delta, float p) {
    return glm::slerp(Identity(), delta, p);
  }
  static glm::quat Shift(const glm::quat& value, const glm::quat& was, const glm::quat& now) {
    return glm::normalize(value * glm::inverse(was) * now);
  }
};

// Access to the animated value through a getter and a setter.
template <class T>
struct FunctionAccess {
  std::function<T()> get;
  std::function<void(T)> set;
  T Get() const { return get(); }
  void Set(const T& value) const { set(value); }
  void Release() {
    get = nullptr;
    set = nullptr;
  }
};

enum class ValueMode : uint8_t { To, Punch };

// A tween of one value. `Access` reads and writes the value (Get/Set/Release); it is only used
// while the liveness target is alive.
template <class T, class Access>
class ValueTween final : public TweenNode {
 public:
  using Math = TweenMath<T>;

  ValueTween(Access access, const T& given, double duration, ValueMode mode = ValueMode::To)
      : access_(std::move(access)), given_(given), mode_(mode) {
    duration_ = duration > 0 ? duration : 0;
  }
  void SetPunch(int vibrato, float elasticity) {
    vibrato_ = vibrato;
    elasticity_ = elasticity;
  }
  void Release() override {
    TweenNode::Release();
    access_.Release();
  }

 protected:
  void Begin() override {
    if (!hasEase_) ease_ = DefaultEase();
    start_ = access_.Get();
    if (mode_ == ValueMode::Punch) {
      end_ = start_;
      delta_ = given_;
    } else {
      end_ = relative_ ? Math::Offset(start_, given_) : given_;
      delta_ = Math::Delta(start_, end_);
    }
    applied_ = Math::Identity();
  }

  void Seek(double /*from*/, double to) override {
    if (!TargetAlive()) {
      EndQuietly();
      return;
    }
    const float t = duration_ > 0 ? static_cast<float>(to / duration_) : 1.0f;
    const bool atEnd = t >= 1;
    const float p = mode_ == ValueMode::Punch ? EvaluatePunch(t, vibrato_, elasticity_)
                                              : EvaluateEase(ease_, t);
    if (additive_) {
      // The end contribution is exact, so stacked tweens sum to exactly their offsets.
      const T now =
          atEnd ? (mode_ == ValueMode::Punch ? Math::Identity() : delta_) : Math::Part(delta_, p);
      access_.Set(Math::Shift(access_.Get(), applied_, now));
      applied_ = now;
    } else {
      access_.Set(atEnd ? end_ : Math::At(start_, end_, delta_, p));
    }
  }

  void Undo() override {
    if (!TargetAlive()) return;
    if (additive_) {
      access_.Set(Math::Shift(access_.Get(), applied_, Math::Identity()));
      applied_ = Math::Identity();
    } else {
      access_.Set(start_);
    }
  }

 private:
  Access access_;
  T given_;  // end, offset (relative) or punch
  T start_{};
  T end_{};
  T delta_{};
  T applied_{};  // what an additive tween has added so far
  ValueMode mode_;
  int vibrato_ = 10;
  float elasticity_ = 1;
};

}  // namespace detail
}  // namespace engine
