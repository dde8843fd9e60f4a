// A scene with a tween system and one object, for the tween tests. Tweens that name no ease use
// Linear here, so that mid-way values are plain fractions; the previous default comes back after.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "engine/core/Scene.h"
#include "engine/tween/ObjectTweens.h"
#include "engine/tween/TweenSystem.h"

namespace engine::testing {

class DefaultEaseScope {
 public:
  explicit DefaultEaseScope(Ease ease) : was_(DefaultEase()) { SetDefaultEase(ease); }
  ~DefaultEaseScope() { SetDefaultEase(was_); }
  DefaultEaseScope(const DefaultEaseScope&) = delete;
  DefaultEaseScope& operator=(const DefaultEaseScope&) = delete;

 private:
  Ease was_;
};

class TweenSceneTest : public ::testing::Test {
 protected:
  TweenSceneTest() : tweens_(scene_.AddSystem(std::make_unique<TweenSystem>())) {}

  // Frames of `seconds` of scaled time. The clock clamps a real frame to kMaxFrameTime, so a
  // longer one is a shorter real frame under a time scale (a power of two: the product is exact).
  void RunFrames(int frames, float seconds) {
    Clock& clock = scene_.GetClock();
    const float scaleBefore = clock.GetTimeScale();
    float scale = 1;
    while (seconds / scale > Clock::kMaxFrameTime) scale *= 2;
    if (scale != 1) clock.SetTimeScale(scale);
    for (int i = 0; i < frames; ++i) scene_.Frame(seconds / scale);
    clock.SetTimeScale(scaleBefore);
  }
  uint64_t FrameIndex() const { return scene_.Time().frame; }

  DefaultEaseScope linear_{Ease::Linear};
  Scene scene_;
  TweenSystem& tweens_;
  Object& object_ = scene_.CreateObject("Target");
};

// A component that runs a function from its per-frame hook, once.
class OnceInUpdate : public Component {
 public:
  std::function<void()> action;

 protected:
  void OnUpdate() override {
    if (!action) return;
    auto run = std::move(action);
    action = nullptr;
    run();
  }
};

}  // namespace engine::testing
