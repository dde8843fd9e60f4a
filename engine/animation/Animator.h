// Plays animation clips on an object and its descendants: a default clip when it starts, and
// named triggers that switch to a clip from its beginning, at a playback speed. The animator
// system advances every animator in the scene's animation phase, on scaled time.
//
// Timing: a clip started during a frame shows its first pose in that frame's animation phase and
// advances from the next frame on, so a clip of length L at speed s ends L / s seconds of game
// time after the frame it was started in. A clip that does not loop holds its last pose.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/animation/AnimationClip.h"
#include "engine/core/Component.h"
#include "engine/core/ComponentSet.h"
#include "engine/core/Handle.h"
#include "engine/core/Scene.h"

namespace engine {

class FieldReader;

// {"trigger": "Fly", "clip": "Fly"}: setting the trigger plays the clip.
struct AnimatorTrigger {
  std::string trigger;
  std::string clip;
};
void LoadFields(FieldReader& reader, AnimatorTrigger& trigger);

class Animator : public Component {
 public:
  // Plays the clip that `trigger` names from its beginning; an unknown trigger does nothing.
  void SetTrigger(std::string_view trigger);
  // Plays the named clip from its beginning; false (and nothing changes) when there is none.
  bool Play(std::string_view clip);
  void Stop() { current_ = -1; }

  // Multiplies how fast clip time runs; 0 holds the pose, negative counts as 0.
  void SetSpeed(float speed) { speed_ = speed < 0 ? 0 : speed; }
  float GetSpeed() const { return speed_; }

  const AnimationClip* CurrentClip() const;
  const AnimationClip* FindClip(std::string_view name) const;
  // Seconds into the current clip (clip time: the game seconds played times the speed).
  float ClipTime() const { return clipTime_; }
  // 0 at the start of the clip, 1 at its end (a looping clip counts its passes: 2.5 is half-way
  // through the third).
  float NormalizedTime() const;
  // A clip is playing and has not reached its end (a looping clip never does). Frame times that
  // add up to the clip's length reach it, whatever their rounding.
  bool IsPlaying() const;

  // Moves the current clip on by `seconds` of game time and applies its pose.
  void Advance(float seconds);

  // Designer-set.
  std::vector<AnimationClip> clips;
  std::vector<AnimatorTrigger> triggers;
  std::string defaultClip;  // empty: nothing plays until a trigger

 protected:
  void OnEnable() override;
  void OnStart() override;

 private:
  friend class AnimatorSystem;
  void ApplyPose();

  float speed_ = 1.0f;
  int current_ = -1;
  float clipTime_ = 0;
  double played_ = 0;          // clip time since the start, loops included (summed without drift)
  uint64_t startedFrame_ = 0;  // the frame the clip began in, which does not advance it
};

// Advances every active and enabled animator of its scene in the animation phase, in the order
// they became enabled. It keeps them as the scene enables and disables them, so an animator of a
// type derived from Animator takes part too. Added to a scene on first use (an animator that
// becomes enabled adds it).
class AnimatorSystem final : public SceneSystem {
 public:
  static AnimatorSystem& Of(Scene& scene);

  void OnComponentEnabled(Component& component) override { animators_.Join(component); }
  void OnComponentDisabled(Component& component) override { animators_.Leave(component); }
  void OnAnimate(Scene& scene, const FrameTime& time) override;
  // The animators taking part now.
  size_t Count() const { return animators_.Size(); }

 private:
  ComponentSet<Animator> animators_;
  std::vector<Animator*> advancing_;  // this frame's, copied: a pose may disable an animator
};

}  // namespace engine
