/*
 * Moves tweens through time. Advance checks the target and lets Run spend the time on the delay
 * and then on passes, showing values through Seek; what is left after completion goes back to the
 * caller. A SequenceNode is itself such a node, and its Seek advances its steps in the same way.
 * Callbacks can end a tween in the middle of an update, so Run tests state_ again before it goes
 * on.
 */
#include "engine/tween/TweenNode.h"

#include <algorithm>
#include <cassert>
#include <limits>

namespace engine::detail {

namespace {

// Restores a flag on every way out of a scope.
class FlagScope {
 public:
  explicit FlagScope(bool& flag) : flag_(flag), was_(flag) { flag_ = true; }
  ~FlagScope() { flag_ = was_; }
  FlagScope(const FlagScope&) = delete;
  FlagScope& operator=(const FlagScope&) = delete;

 private:
  bool& flag_;
  bool was_;
};

}  // namespace

TweenCallbacks& TweenNode::Callbacks() {
  if (!callbacks_) callbacks_ = std::make_unique<TweenCallbacks>();
  return *callbacks_;
}

void TweenNode::Fire(std::function<void()> TweenCallbacks::*slot) {
  if (!callbacks_ || !((*callbacks_).*slot)) return;
  // The callback runs from a local copy of its slot: it may replace or clear its own slot, or
  // give the tween a new callback of the same kind, without destroying the code that runs.
  std::function<void()> callback = std::move((*callbacks_).*slot);
  (*callbacks_).*slot = nullptr;
  callback();
  // Put back for the next pass, unless the callback installed another or the callbacks were
  // released meanwhile.
  if (callbacks_ && !((*callbacks_).*slot)) (*callbacks_).*slot = std::move(callback);
}

// Delay 0.5 with three passes of 2 gives 6.5; an endless tween gives 2.5.
double TweenNode::TotalDuration() {
  const double pass = PassDuration();
  return delay_ + pass * (loops_ > 1 ? loops_ : 1);
}

double TweenNode::Advance(double dt) {
  if (IsOver()) return dt;
  if (!TargetAlive()) {
    EndQuietly();
    return 0;
  }
  FlagScope scope(advancing_);
  return Run(dt);
}

double TweenNode::Run(double dt) {
  if (state_ == State::Waiting) {
    // With delay 0.5, 0.4 already waited and dt 0.25, the wait is 0.1 and the other 0.15 goes into
    // the first pass.
    const double wait = delay_ - delayElapsed_;
    if (dt + kTimeEpsilon < wait) {
      delayElapsed_ += dt;
      return 0;
    }
    dt = std::max(0.0, dt - wait);
    delayElapsed_ = delay_;
    state_ = State::Playing;
    // begun_ survives Rewind, so a replayed step waits its delay again but neither rereads its
    // start values nor fires onStart.
    if (!begun_) {
      begun_ = true;
      Begin();
      // A pass of no length repeated for ever would never let the frame end.
      if (loops_ < 0 && duration_ <= kTimeEpsilon) loops_ = 1;
      Fire(&TweenCallbacks::onStart);
      if (state_ != State::Playing) return 0;
    }
  }
  // Each turn either uses up dt inside the pass or finishes the pass and carries the rest over.
  // With duration 1, loopTime_ 0.75 and dt 0.5, the end is shown and the next pass opens with
  // 0.25.
  for (;;) {
    const double remaining = duration_ - loopTime_;
    if (dt + kTimeEpsilon < remaining) {
      const double from = loopTime_;
      loopTime_ += dt;
      Seek(from, loopTime_);
      if (state_ != State::Playing) return 0;
      Fire(&TweenCallbacks::onUpdate);
      return 0;
    }
    dt = std::max(0.0, dt - remaining);
    const double from = loopTime_;
    // Set to the exact duration, not a sum, so that Seek shows the true end.
    loopTime_ = duration_;
    Seek(from, duration_);
    if (state_ != State::Playing) return 0;
    ++loopsDone_;
    if ((loops_ >= 0 && loopsDone_ >= loops_) || duration_ <= kTimeEpsilon) {
      state_ = State::Completed;
      Fire(&TweenCallbacks::onUpdate);
      Fire(&TweenCallbacks::onComplete);
      return dt;
    }
    Fire(&TweenCallbacks::onStepComplete);
    if (state_ != State::Playing) return 0;
    loopTime_ = 0;
    OnPassRestart();
    if (state_ != State::Playing) return 0;
  }
}

void TweenNode::Kill(bool notify) {
  if (IsOver()) return;
  // Set before the callback fires, so a Kill or Complete from inside onKill finds the tween over
  // and does nothing.
  state_ = State::Killed;
  OnEnded();
  if (notify) Fire(&TweenCallbacks::onKill);
}

void TweenNode::EndQuietly() {
  if (IsOver()) return;
  state_ = State::Killed;
  OnEnded();
}

void TweenNode::CompleteNow() {
  if (IsOver() || nested_) return;
  // Advancing here would re-enter Run in the middle of a pass, so only the request is recorded.
  if (advancing_) {
    completeRequested_ = true;
    return;
  }
  // An endless tween with 2 passes done gets 3, making the current pass its last; otherwise the
  // infinite step below would never return.
  if (loops_ < 0) loops_ = loopsDone_ + 1;
  Advance(std::numeric_limits<double>::infinity());
}

void TweenNode::Rewind() {
  if (state_ == State::Killed) return;
  // Before Begin there is no start value to put back.
  if (begun_) Undo();
  state_ = State::Waiting;
  loopsDone_ = 0;
  delayElapsed_ = 0;
  loopTime_ = 0;
}

void TweenNode::Release() {
  callbacks_.reset();
}

// The node has no length, so Run seeks it once per pass and the callback runs once each time the
// sequence reaches it.
void CallbackNode::Seek(double /*from*/, double /*to*/) {
  if (callback_) callback_();
}

void CallbackNode::Release() {
  TweenNode::Release();
  callback_ = nullptr;
}

bool SequenceNode::Add(Placement placement, double time, std::shared_ptr<TweenNode> node) {
  if (begun_ || IsOver()) return false;
  if (node) {
    // A node belongs to one sequence at most, and cycles are refused because Contains and Layout
    // would recurse without end.
    if (node.get() == this || node->nested_ || node->begun_ || node->IsOver() ||
        node->Contains(this))
      return false;
    node->nested_ = true;
    // A step plays inside the sequence's passes: one pass of an endless step.
    if (node->loops_ < 0) node->loops_ = 1;
  }
  entries_.push_back({placement, time, std::move(node)});
  return true;
}

bool SequenceNode::Contains(const TweenNode* node) const {
  for (const Entry& entry : entries_)
    if (entry.node && (entry.node.get() == node || entry.node->Contains(node))) return true;
  return false;
}

// Replays the entries in the order added; `end` is the length so far and `lastStart` is where a
// Join begins. Append A (1 s), Join B (0.5 s), a 0.5 s interval and Append C (2 s) give starts 0,
// 0 and 1.5 and a length of 3.5. Prepending a 1 s step then shifts those three by 1 and makes the
// length 4.5.
void SequenceNode::Layout() {
  steps_.clear();
  double end = 0;
  double lastStart = 0;
  auto shiftAll = [this](double by) {
    for (Step& step : steps_) step.start += by;
  };
  for (const Entry& entry : entries_) {
    TweenNode* node = entry.node.get();
    const double length = node ? node->TotalDuration() : std::max(0.0, entry.time);
    switch (entry.placement) {
      case Placement::Append:
        lastStart = end;
        break;
      case Placement::Join:
        break;
      case Placement::Insert:
        lastStart = std::max(0.0, entry.time);
        break;
      case Placement::Prepend:
      case Placement::PrependInterval:
        shiftAll(length);
        end += length;
        lastStart = 0;
        break;
      case Placement::AppendInterval:
        lastStart = end;
        end += length;
        break;
    }
    if (node) {
      steps_.push_back({lastStart, node});
      end = std::max(end, lastStart + length);
    }
  }
  // Seek stops at the first step that starts too late, so it needs this order; the stable sort
  // keeps equal starts in the order added.
  std::stable_sort(steps_.begin(), steps_.end(),
                   [](const Step& a, const Step& b) { return a.start < b.start; });
  duration_ = end;
}

double SequenceNode::PassDuration() {
  // Steps can still change before the start; afterwards the layout stays fixed.
  if (!begun_) Layout();
  return duration_;
}

void SequenceNode::Begin() {
  Layout();
}

void SequenceNode::Seek(double from, double to) {
  for (const Step& step : steps_) {
    if (step.start > to + kTimeEpsilon) break;
    TweenNode& child = *step.node;
    if (child.IsOver()) continue;
    // A step gets only the time since its own start: one starting at 1.0 gets 0.25 when the frame
    // goes from 0.9 to 1.25.
    child.Advance(std::max(0.0, to - std::max(from, step.start)));
    if (state_ != State::Playing) return;  // a callback ended the sequence
  }
}

void SequenceNode::Undo() {
  // Latest first, so that where two steps move the same value the earliest start wins.
  for (auto it = steps_.rbegin(); it != steps_.rend(); ++it) it->node->Rewind();
}

void SequenceNode::OnPassRestart() {
  Undo();
}

void SequenceNode::OnEnded() {
  // Walks entries_, not steps_, because a sequence ended before its start may have no layout yet.
  for (const Entry& entry : entries_)
    if (entry.node) entry.node->EndQuietly();
}

void SequenceNode::Release() {
  TweenNode::Release();
  for (const Entry& entry : entries_)
    if (entry.node) entry.node->Release();
  // steps_ holds raw pointers to nodes that entries_ owns, so both are emptied together.
  steps_.clear();
  entries_.clear();
}

}  // namespace engine::detail
