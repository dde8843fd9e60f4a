// The scene system that runs a scene's tweens in the animation phase of every frame, on scaled
// frame time (or real time for tweens set so), and the builders for tweens of arbitrary values.
//
//   scene.AddSystem(std::make_unique<TweenSystem>());   // or let Tweens(scene) add it
//   Tweens(scene).DoVec4([&] { return img.Color(); }, [&](glm::vec4 c) { img.SetColor(c); },
//                        white, 0.5f, &img);
//
// Callbacks run inside the update and may start, kill, complete or destroy anything, including the
// tween calling back and its target: tweens made during the update wait for the next frame, and
// the list being stepped is never changed while it is stepped.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/Scene.h"
#include "engine/tween/Ease.h"
#include "engine/tween/Sequence.h"
#include "engine/tween/Tween.h"

namespace engine {

namespace detail {
class TweenNode;
}

class TweenSystem final : public SceneSystem {
 public:
  TweenSystem() = default;
  TweenSystem(const TweenSystem&) = delete;
  TweenSystem& operator=(const TweenSystem&) = delete;
  // Ends every tween quietly: handles kept elsewhere read inactive.
  ~TweenSystem() override;

  // The scene's tween system, added to the scene on first use. Add it when the scene is set up
  // rather than from inside a frame phase that steps the scene's systems.
  static TweenSystem& Of(Scene& scene);

  // The ease of every tween that names none (OutQuad unless changed); project-wide.
  static void SetDefaultEase(Ease ease) { engine::SetDefaultEase(ease); }
  static Ease GetDefaultEase() { return engine::DefaultEase(); }

  void OnInput(Scene& scene) override;
  void OnAnimate(Scene& scene, const FrameTime& time) override;

  // Tweens of a value read with `get` and written with `set`, to `end` over `duration` seconds.
  // `target` is what the getter and setter touch: once it is destroyed they are never called again.
  Tween DoFloat(std::function<float()> get, std::function<void(float)> set, float end,
                float duration, LivenessTarget target = {});
  Tween DoVec2(std::function<glm::vec2()> get, std::function<void(glm::vec2)> set,
               const glm::vec2& end, float duration, LivenessTarget target = {});
  Tween DoVec3(std::function<glm::vec3()> get, std::function<void(glm::vec3)> set,
               const glm::vec3& end, float duration, LivenessTarget target = {});
  Tween DoVec4(std::function<glm::vec4()> get, std::function<void(glm::vec4)> set,
               const glm::vec4& end, float duration, LivenessTarget target = {});
  // Along the shortest arc; relative means end = start * given rotation.
  Tween DoQuat(std::function<glm::quat()> get, std::function<void(glm::quat)> set,
               const glm::quat& end, float duration, LivenessTarget target = {});

  // Punches: the value swings out by `punch` and back around its start, `vibrato` oscillations
  // decaying to rest, swings back past the start scaled by `elasticity` (0..1). Ends exactly at
  // the start value. Eases do not apply.
  Tween DoPunchFloat(std::function<float()> get, std::function<void(float)> set, float punch,
                     float duration, int vibrato = 10, float elasticity = 1,
                     LivenessTarget target = {});
  Tween DoPunchVec2(std::function<glm::vec2()> get, std::function<void(glm::vec2)> set,
                    const glm::vec2& punch, float duration, int vibrato = 10, float elasticity = 1,
                    LivenessTarget target = {});
  Tween DoPunchVec3(std::function<glm::vec3()> get, std::function<void(glm::vec3)> set,
                    const glm::vec3& punch, float duration, int vibrato = 10, float elasticity = 1,
                    LivenessTarget target = {});

  // An empty sequence to append steps to; it ends quietly with `target`, when given.
  Sequence NewSequence(LivenessTarget target = {});

  // Takes a tween built by the engine's own builders and runs it from the next update.
  Tween Adopt(std::shared_ptr<detail::TweenNode> node, LivenessTarget target);

  // Kills every tween of this scene (OnKill fires).
  void KillAll();
  // Tweens that run on their own (steps of sequences are not counted), still active.
  size_t ActiveCount() const;

 private:
  // Started tweens, stepped every frame; never grown or shrunk while being stepped.
  std::vector<std::shared_ptr<detail::TweenNode>> running_;
  // Made since the last frame began; they join `running_` when the next frame begins.
  std::vector<std::shared_ptr<detail::TweenNode>> pending_;
};

inline TweenSystem& Tweens(Scene& scene) {
  return TweenSystem::Of(scene);
}
inline TweenSystem& Tweens(Object& object) {
  return TweenSystem::Of(object.GetScene());
}
inline TweenSystem& Tweens(Component& component) {
  return TweenSystem::Of(component.GetScene());
}

}  // namespace engine
