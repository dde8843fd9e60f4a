/*
 * Runs a scene's tweens from two lists of shared nodes. Every builder ends by putting its node in
 * `pending_`; OnInput moves those nodes to `running_`, and OnAnimate later steps them and squeezes
 * out the finished ones. That split keeps `running_` at a fixed length while callbacks run. A node
 * that has become a step of a sequence may still sit in a list, so each walk over the lists skips
 * nodes marked `nested_`.
 */
#include "engine/tween/TweenSystem.h"

#include "engine/tween/TweenNode.h"

namespace engine {

namespace {

// Shared by all the Do* builders. `given` is the end value in To mode and the size of the swing in
// Punch mode.
template <class T>
Tween MakeValueTween(TweenSystem& system, std::function<T()> get, std::function<void(T)> set,
                     const T& given, float duration, detail::ValueMode mode, LivenessTarget target,
                     int vibrato = 10, float elasticity = 1) {
  auto node = std::make_shared<detail::ValueTween<T, detail::FunctionAccess<T>>>(
      detail::FunctionAccess<T>{std::move(get), std::move(set)}, given, duration, mode);
  // Called in both modes; To tweens simply pass the default vibrato and elasticity.
  node->SetPunch(vibrato, elasticity);
  return system.Adopt(std::move(node), target);
}

}  // namespace

TweenSystem::~TweenSystem() {
  // Both lists are walked because a tween made since the last OnInput is only in `pending_`.
  for (auto* list : {&running_, &pending_}) {
    for (const auto& node : *list) {
      if (!node || node->nested_) continue;  // a sequence ends its own steps
      node->EndQuietly();
      node->Release();
    }
  }
}

TweenSystem& TweenSystem::Of(Scene& scene) {
  if (auto* system = scene.GetSystem<TweenSystem>()) return *system;
  return scene.AddSystem(std::make_unique<TweenSystem>());
}

void TweenSystem::OnInput(Scene&) {
  // Tweens made before this frame began run from this frame on; those made during it wait for
  // the next, so that a tween started by a frame hook does not count the time that frame had
  // already used up before the call.
  if (pending_.empty()) return;
  // Appending keeps creation order, so older tweens step first. This is the only place where
  // `running_` grows.
  for (auto& node : pending_) running_.push_back(std::move(node));
  pending_.clear();
}

void TweenSystem::OnAnimate(Scene&, const FrameTime& time) {
  // `kept` is the next slot to fill and never passes `i`. With A, B, C running and B over, A stays
  // in slot 0, C moves from slot 2 to slot 1, and the list is cut to 2.
  size_t kept = 0;
  const size_t count = running_.size();
  for (size_t i = 0; i < count; ++i) {
    // The reference stays valid through callbacks: new tweens go to `pending_`, so `running_` does
    // not reallocate here.
    detail::TweenNode& node = *running_[i];
    // A step of a sequence leaves the list silently: its sequence owns and releases it.
    if (node.nested_) continue;
    // Advance checks the target itself. A paused tween, or one with no time to step, misses that
    // check and gets it below, so it still leaves once its target is gone.
    bool targetChecked = false;
    if (!node.paused_ && !node.IsOver()) {
      const double dt = node.realTime_ ? time.unscaledDeltaTime : time.deltaTime;
      if (dt > 0) {
        node.Advance(dt);  // which ends the tween if its target is gone
        targetChecked = true;
      }
      // Tested after Advance, so a request raised by a callback in that step is met in the same
      // frame, and also when dt is 0. A paused tween keeps its request until it is resumed.
      if (node.completeRequested_) {
        node.completeRequested_ = false;
        node.CompleteNow();
      }
    }
    if (node.IsOver() || (!targetChecked && !node.TargetAlive())) {
      node.EndQuietly();
      node.Release();
      continue;
    }
    if (kept != i) running_[kept] = std::move(running_[i]);
    ++kept;
  }
  // Drops the tail, which holds emptied slots and nodes that were skipped above.
  running_.resize(kept);
}

Tween TweenSystem::Adopt(std::shared_ptr<detail::TweenNode> node, LivenessTarget target) {
  // The flag is stored beside the id to tell a tween that was given no target from one whose
  // target is gone.
  node->hasTarget_ = target.IsSet();
  node->target_ = target.Id();
  // The list takes a copy first; moving into the handle before this would queue an empty pointer.
  pending_.push_back(node);
  return Tween(std::move(node));
}

Tween TweenSystem::DoFloat(std::function<float()> get, std::function<void(float)> set, float end,
                           float duration, LivenessTarget target) {
  return MakeValueTween<float>(*this, std::move(get), std::move(set), end, duration,
                               detail::ValueMode::To, target);
}

Tween TweenSystem::DoVec2(std::function<glm::vec2()> get, std::function<void(glm::vec2)> set,
                          const glm::vec2& end, float duration, LivenessTarget target) {
  return MakeValueTween<glm::vec2>(*this, std::move(get), std::move(set), end, duration,
                                   detail::ValueMode::To, target);
}

Tween TweenSystem::DoVec3(std::function<glm::vec3()> get, std::function<void(glm::vec3)> set,
                          const glm::vec3& end, float duration, LivenessTarget target) {
  return MakeValueTween<glm::vec3>(*this, std::move(get), std::move(set), end, duration,
                                   detail::ValueMode::To, target);
}

Tween TweenSystem::DoVec4(std::function<glm::vec4()> get, std::function<void(glm::vec4)> set,
                          const glm::vec4& end, float duration, LivenessTarget target) {
  return MakeValueTween<glm::vec4>(*this, std::move(get), std::move(set), end, duration,
                                   detail::ValueMode::To, target);
}

Tween TweenSystem::DoQuat(std::function<glm::quat()> get, std::function<void(glm::quat)> set,
                          const glm::quat& end, float duration, LivenessTarget target) {
  return MakeValueTween<glm::quat>(*this, std::move(get), std::move(set), end, duration,
                                   detail::ValueMode::To, target);
}

Tween TweenSystem::DoPunchFloat(std::function<float()> get, std::function<void(float)> set,
                                float punch, float duration, int vibrato, float elasticity,
                                LivenessTarget target) {
  // The punch goes in as `given`: an offset from the start value, not a value to reach.
  return MakeValueTween<float>(*this, std::move(get), std::move(set), punch, duration,
                               detail::ValueMode::Punch, target, vibrato, elasticity);
}

Tween TweenSystem::DoPunchVec2(std::function<glm::vec2()> get, std::function<void(glm::vec2)> set,
                               const glm::vec2& punch, float duration, int vibrato,
                               float elasticity, LivenessTarget target) {
  return MakeValueTween<glm::vec2>(*this, std::move(get), std::move(set), punch, duration,
                                   detail::ValueMode::Punch, target, vibrato, elasticity);
}

Tween TweenSystem::DoPunchVec3(std::function<glm::vec3()> get, std::function<void(glm::vec3)> set,
                               const glm::vec3& punch, float duration, int vibrato,
                               float elasticity, LivenessTarget target) {
  return MakeValueTween<glm::vec3>(*this, std::move(get), std::move(set), punch, duration,
                                   detail::ValueMode::Punch, target, vibrato, elasticity);
}

// Queues the node just as Adopt does, but returns a Sequence so that steps can be appended. Being
// pending, the sequence does not advance before the next OnInput has run.
Sequence TweenSystem::NewSequence(LivenessTarget target) {
  auto node = std::make_shared<detail::SequenceNode>();
  node->hasTarget_ = target.IsSet();
  node->target_ = target.Id();
  pending_.push_back(node);
  return Sequence(std::move(node));
}

void TweenSystem::KillAll() {
  // `pending_` comes last and its size is read again on each pass, so a tween started by an OnKill
  // callback during this call is killed too.
  for (auto* list : {&running_, &pending_})
    for (size_t i = 0; i < list->size(); ++i) {
      // Index access: an OnKill callback may start tweens, which grows `pending_`. Called from a
      // callback, it may meet the slots the update is compacting, which are empty.
      std::shared_ptr<detail::TweenNode> node = (*list)[i];
      // The local pointer keeps the node alive even if `pending_` reallocates during Kill. Nothing
      // is erased here; OnAnimate drops the ended nodes.
      if (node && !node->nested_) node->Kill(true);
    }
}

size_t TweenSystem::ActiveCount() const {
  size_t count = 0;
  // Pending tweens count as well, so a new tween is included from the moment it is made.
  for (const auto* list : {&running_, &pending_})
    for (const auto& node : *list)
      if (node && !node->nested_ && node->IsActive()) ++count;
  return count;
}

}  // namespace engine
