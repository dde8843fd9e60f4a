/*
 * Forwards each handle call to the shared TweenNode and ignores it when there is none. Delay,
 * loops, relative and additive are refused once begun_ is set, since the running pass already
 * depends on them; the other settings are written at any time.
 */
#include "engine/tween/Tween.h"

#include "engine/tween/TweenNode.h"

namespace engine {

bool Tween::IsActive() const {
  return node_ && node_->IsActive();
}

bool Tween::IsPlaying() const {
  return IsActive() && !node_->paused_;
}

void Tween::Kill(bool complete) {
  if (!node_) return;
  if (complete) {
    Complete();
  } else {
    node_->Kill(true);
  }
}

void Tween::Complete() {
  if (node_) node_->CompleteNow();
}

// A step is driven by its sequence, so it cannot be paused alone.
void Tween::Pause() {
  if (node_ && !node_->nested_) node_->paused_ = true;
}

void Tween::Play() {
  if (node_) node_->paused_ = false;
}

Tween& Tween::SetEase(Ease ease) {
  if (node_) {
    node_->ease_ = ease;
    // Keeps ValueTween::Begin from replacing the ease with DefaultEase().
    node_->hasEase_ = true;
  }
  return *this;
}

Tween& Tween::SetDelay(float seconds) {
  if (node_ && !node_->begun_) node_->delay_ = seconds > 0 ? seconds : 0;
  return *this;
}

// Stores 3 as 3, 0 as 1 and -5 as -1; a negative count on a step becomes 1.
Tween& Tween::SetLoops(int loops) {
  // A step of a sequence plays within the sequence's passes, so it cannot loop for ever.
  if (node_ && !node_->begun_)
    node_->loops_ = loops == 0 || (loops < 0 && node_->nested_) ? 1 : (loops < 0 ? -1 : loops);
  return *this;
}

Tween& Tween::SetRelative(bool relative) {
  if (node_ && !node_->begun_) node_->relative_ = relative;
  return *this;
}

Tween& Tween::SetAdditive(bool additive) {
  if (node_ && !node_->begun_) node_->additive_ = additive;
  return *this;
}

Tween& Tween::SetRealTime(bool realTime) {
  if (node_) node_->realTime_ = realTime;
  return *this;
}

Tween& Tween::SetTarget(LivenessTarget target) {
  if (node_) {
    // An empty Ref still counts as set, so the tween ends quietly at its next update, whereas
    // nullptr removes the watch.
    node_->hasTarget_ = target.IsSet();
    node_->target_ = target.Id();
  }
  return *this;
}

Tween& Tween::OnStart(std::function<void()> callback) {
  if (node_) node_->Callbacks().onStart = std::move(callback);
  return *this;
}

Tween& Tween::OnUpdate(std::function<void()> callback) {
  if (node_) node_->Callbacks().onUpdate = std::move(callback);
  return *this;
}

Tween& Tween::OnStepComplete(std::function<void()> callback) {
  if (node_) node_->Callbacks().onStepComplete = std::move(callback);
  return *this;
}

Tween& Tween::OnComplete(std::function<void()> callback) {
  if (node_) node_->Callbacks().onComplete = std::move(callback);
  return *this;
}

Tween& Tween::OnKill(std::function<void()> callback) {
  if (node_) node_->Callbacks().onKill = std::move(callback);
  return *this;
}

// Before a sequence starts, this lays out its steps on each call, so the result follows steps and
// settings added since.
float Tween::Duration() const {
  return node_ ? static_cast<float>(node_->PassDuration()) : 0;
}

int Tween::CompletedLoops() const {
  return node_ ? node_->loopsDone_ : 0;
}

}  // namespace engine
