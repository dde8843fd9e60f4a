#include "engine/animation/Animator.h"

#include <algorithm>
#include <cmath>

#include "engine/assets/FieldReader.h"
#include "engine/core/Object.h"

namespace engine {

namespace {
// Summed frame times fall this close short of a sum that should be exact.
constexpr double kTimeTolerance = 1e-5;
}  // namespace

void LoadFields(FieldReader& r, AnimatorTrigger& trigger) {
  r.Require("trigger", trigger.trigger);
  r.Require("clip", trigger.clip);
}

const AnimationClip* Animator::FindClip(std::string_view name) const {
  for (const AnimationClip& clip : clips)
    if (clip.name == name) return &clip;
  return nullptr;
}

const AnimationClip* Animator::CurrentClip() const {
  return current_ >= 0 ? &clips[static_cast<size_t>(current_)] : nullptr;
}

void Animator::SetTrigger(std::string_view trigger) {
  for (const AnimatorTrigger& entry : triggers)
    if (entry.trigger == trigger) {
      Play(entry.clip);
      return;
    }
}

bool Animator::Play(std::string_view name) {
  const AnimationClip* clip = FindClip(name);
  if (!clip) return false;
  current_ = static_cast<int>(clip - clips.data());
  clipTime_ = 0;
  played_ = 0;
  // Only a live object is in a frame; a clip set before the first frame starts with frame 1.
  startedFrame_ = GetObject().GetScene().Time().frame;
  ApplyPose();
  return true;
}

float Animator::NormalizedTime() const {
  const AnimationClip* clip = CurrentClip();
  return clip ? static_cast<float>(played_ / clip->length) : 0.0f;
}

bool Animator::IsPlaying() const {
  const AnimationClip* clip = CurrentClip();
  return clip && (clip->loop || played_ < clip->length - kTimeTolerance);
}

void Animator::Advance(float seconds) {
  const AnimationClip* clip = CurrentClip();
  if (!clip) return;
  played_ += static_cast<double>(seconds) * speed_;
  if (!clip->loop && played_ >= clip->length - kTimeTolerance) played_ = clip->length;
  clipTime_ = clip->loop ? static_cast<float>(std::fmod(played_, static_cast<double>(clip->length)))
                         : static_cast<float>(played_);
  ApplyPose();
}

void Animator::ApplyPose() {
  const AnimationClip* clip = CurrentClip();
  if (!clip) return;
  for (const AnimationTrack& track : clip->tracks) {
    const bool self = track.path.empty() || track.path == ".";
    if (Object* target = self ? &GetObject() : GetObject().Find(track.path))
      track.Apply(*target, clipTime_);
  }
}

void Animator::OnEnable() {
  AnimatorSystem::Of(GetScene());  // the system takes the animator in itself
}

void Animator::OnStart() {
  if (current_ < 0 && !defaultClip.empty()) Play(defaultClip);
}

AnimatorSystem& AnimatorSystem::Of(Scene& scene) {
  if (auto* system = scene.GetSystem<AnimatorSystem>()) return *system;
  return scene.AddSystem(std::make_unique<AnimatorSystem>());
}

void AnimatorSystem::OnAnimate(Scene&, const FrameTime& time) {
  // One a pose disabled or destroyed is skipped; it is not freed before the frame ends.
  advancing_ = animators_.Members();
  for (Animator* animator : advancing_) {
    if (!animator->IsActiveAndEnabled()) continue;
    animator->Advance(animator->startedFrame_ == time.frame ? 0.0f : time.deltaTime);
  }
}

}  // namespace engine
