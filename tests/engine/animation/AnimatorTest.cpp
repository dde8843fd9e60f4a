/*
 * Builds a small animated object from JSON text, steps its scene a frame at a time, and checks
 * what the Animator writes into transforms and sprite colour. The fixture registers the engine's
 * components before a template is parsed, and it keeps the registry, asset library and scene
 * together for the whole test. Most tests instantiate the marker, run a counted number of frames
 * and compare clip time or pose with hand-worked values. Two do without the marker: one samples a
 * track directly, the other parses faulty animators and reads the load error.
 */
#include "engine/animation/Animator.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "engine/EngineComponents.h"
#include "engine/assets/AssetLibrary.h"
#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/Template.h"
#include "engine/core/Json.h"
#include "engine/core/Object.h"
#include "engine/core/Scene.h"
#include "engine/render/SpriteRenderer.h"

namespace engine {
namespace {

// Frame counts below are times in sixtieths of a second: 30 frames are 0.5 s, 60 are 1 s.
constexpr float kFrame = 1.0f / 60.0f;

// A marker: an idle loop, and a shrink of its ring over one second that the trigger "Fly" plays.
constexpr const char* kMarker = R"({
  "name": "Marker",
  "components": [{
    "type": "Animator", "defaultClip": "Idle",
    "clips": [
      {"name": "Idle", "length": 0.5, "loop": true, "tracks": [
        {"path": "Ring", "property": "position",
         "keys": [{"time": 0, "value": [0, 0, 0]}, {"time": 0.5, "value": [0, 1, 0]}]}]},
      {"name": "Fly", "length": 1.0, "tracks": [
        {"path": "Ring", "property": "scale",
         "keys": [{"time": 0, "value": [2, 2, 2]}, {"time": 1, "value": [0, 0, 0]}]},
        {"path": "Ring", "property": "color",
         "keys": [{"time": 0.5, "value": [1, 0, 0, 1]}, {"time": 1, "value": [1, 0, 0, 0]}]},
        {"property": "rotation", "keys": [{"time": 0, "value": [0, 0, 0]}, {"time": 1, "value": [0, 90, 0]}]}]}
    ],
    "triggers": [{"trigger": "Fly", "clip": "Fly"}]
  }],
  "children": [{"name": "Ring", "components": [{"type": "SpriteRenderer"}]}]
})";

class AnimatorTest : public ::testing::Test {
 protected:
  AnimatorTest() { RegisterEngineComponents(registry_); }

  // Broken JSON syntax fails the test here, while a fault in a component's fields comes back in
  // the result for the caller to check.
  LoadResult<std::shared_ptr<const Template>> Parse(const std::string& text) {
    auto json = ParseJson(text, "marker.json");
    EXPECT_TRUE(json) << json.Error().message;
    return Template::FromJson(*json, "marker.json", "marker", registry_, assets_);
  }
  // The object belongs to scene_, so the reference lasts only until it is destroyed there. The
  // template pointer held here is released on return.
  Object& Marker() {
    auto loaded = Parse(kMarker);
    EXPECT_TRUE(loaded) << loaded.Error().message;
    return (*loaded)->Instantiate(scene_);
  }
  void Run(int frames) {
    for (int i = 0; i < frames; ++i) scene_.Frame(kFrame);
  }

  // Members are destroyed in reverse order, so the scene and its objects go before the library and
  // registry they were built with.
  ComponentRegistry registry_;
  AssetLibrary assets_;
  Scene scene_;
};

TEST_F(AnimatorTest, TrackSamplesBetweenKeysAndHoldsTheEnds) {
  AnimationTrack track;
  // Two keys at 1.5 make a jump: the value climbs to 2, then carries on from 5. At 1.75 it is
  // half-way from 5 to 6, hence 5.5.
  track.keys = {
      {0.5f, glm::vec4(0)}, {1.5f, glm::vec4(2)}, {1.5f, glm::vec4(5)}, {2.0f, glm::vec4(6)}};
  struct Case {
    float time;
    float expected;
  };
  // Times 0 and 9 lie outside the keys and take the first and last values, 0 and 6.
  for (const Case c : {Case{0, 0}, Case{0.5f, 0}, Case{1.0f, 1}, Case{1.75f, 5.5f}, Case{9, 6}}) {
    EXPECT_FLOAT_EQ(track.Sample(c.time).x, c.expected) << c.time;
  }
  EXPECT_EQ(AnimationTrack().Sample(1), glm::vec4(0));
}

TEST_F(AnimatorTest, DefaultClipLoopsFromTheFirstFrame) {
  Object& marker = Marker();
  Animator* animator = marker.GetComponent<Animator>();
  ASSERT_NE(animator, nullptr);
  // The first frame starts Idle at time 0 without advancing it, so only the 45 frames after it
  // count below.
  Run(1);
  ASSERT_NE(animator->CurrentClip(), nullptr);
  EXPECT_EQ(animator->CurrentClip()->name, "Idle");
  Run(45);  // 0.75 s into a 0.5 s loop: half-way through its second pass
  EXPECT_NEAR(marker.Find("Ring")->GetLocalPosition().y, 0.5f, 1e-3f);
  // Normalized time keeps counting across passes instead of wrapping: 0.75 / 0.5 = 1.5.
  EXPECT_NEAR(animator->NormalizedTime(), 1.5f, 1e-3f);
  EXPECT_TRUE(animator->IsPlaying());
}

TEST_F(AnimatorTest, TriggerPlaysItsClipFromTheStartAndSpeedSetsItsLength) {
  Object& marker = Marker();
  Animator& animator = *marker.GetComponent<Animator>();
  Object& ring = *marker.Find("Ring");
  Run(10);
  // Set between frames: the first pose shows at once, and time runs from the next frame on.
  animator.SetTrigger("Fly");
  animator.SetSpeed(0.5f);  // the one-second clip now lasts two seconds
  EXPECT_EQ(ring.GetLocalScale(), glm::vec3(2));
  // At half speed 60 frames move the clip by 0.5 s, half-way from scale 2 to 0.
  Run(60);
  EXPECT_NEAR(ring.GetLocalScale().x, 1.0f, 1e-3f);
  EXPECT_NEAR(animator.NormalizedTime(), 0.5f, 1e-4f);
  Run(59);
  EXPECT_TRUE(animator.IsPlaying());
  Run(1);
  EXPECT_FALSE(animator.IsPlaying()) << "ends exactly 2 s after it was set";
  EXPECT_NEAR(ring.GetLocalScale().x, 0.0f, 1e-4f);
  Run(30);  // a clip that does not loop holds its last pose
  EXPECT_NEAR(ring.GetLocalScale().x, 0.0f, 1e-4f);
  EXPECT_FLOAT_EQ(ring.GetComponent<SpriteRenderer>()->color.a, 0.0f);
  // The rotation track has no path, so it acts on the Animator's own object. A quarter turn about
  // y takes +z to +x.
  const glm::vec3 forward = marker.GetLocalRotation() * glm::vec3(0, 0, 1);
  EXPECT_NEAR(forward.x, 1.0f, 1e-4f) << "the root turned 90 degrees about y";
}

TEST_F(AnimatorTest, TriggerSetWithinAFrameDoesNotCountThatFrame) {
  Object& marker = Marker();
  Animator& animator = *marker.GetComponent<Animator>();
  Run(5);
  // A component's hook sets the trigger during the frame, before the animation phase.
  struct Setter : Component {
    Animator* animator = nullptr;
    void OnUpdate() override {
      if (animator) animator->SetTrigger("Fly");
      // Cleared so that the trigger is set in one frame only, not again in each later one.
      animator = nullptr;
    }
  };
  scene_.CreateObject("Setter").AddComponent<Setter>().animator = &animator;
  Run(1);
  EXPECT_FLOAT_EQ(animator.ClipTime(), 0.0f);
  // The clip needs 60 further frames for its full second. Counting the frame that set it would end
  // it one frame early.
  Run(60);
  EXPECT_FALSE(animator.IsPlaying());
  EXPECT_NEAR(animator.NormalizedTime(), 1.0f, 1e-4f);
}

TEST_F(AnimatorTest, UnknownTriggerAndDisabledAnimatorChangeNothing) {
  Object& marker = Marker();
  Animator& animator = *marker.GetComponent<Animator>();
  Run(1);
  animator.SetTrigger("Land");
  EXPECT_EQ(animator.CurrentClip()->name, "Idle");
  animator.SetTrigger("Fly");
  animator.SetEnabled(false);
  // Disabled frames add no clip time. Once enabled again, the clip goes on from 0 and the next 30
  // frames bring it to 0.5 s.
  Run(30);
  EXPECT_FLOAT_EQ(animator.ClipTime(), 0.0f);
  animator.SetEnabled(true);
  Run(30);
  EXPECT_NEAR(animator.ClipTime(), 0.5f, 1e-4f);
}

TEST_F(AnimatorTest, DestroyedAnimatorsLeaveTheSystem) {
  Object& marker = Marker();
  Run(1);
  AnimatorSystem* system = scene_.GetSystem<AnimatorSystem>();
  ASSERT_NE(system, nullptr);
  EXPECT_EQ(system->Count(), 1u);
  scene_.Destroy(marker);
  // The count is read only after further frames, so this does not require the animator to leave at
  // the moment Destroy is called.
  Run(2);
  EXPECT_EQ(system->Count(), 0u);
}

TEST_F(AnimatorTest, FaultyClipsGetOneLineNamingTheField) {
  struct Case {
    const char* animator;
    const char* expected;
  };
  // Each entry breaks one rule and pairs it with a piece of text the error must contain. Colour
  // keys need four numbers, so the three given there are refused.
  const Case cases[] = {
      {R"({"type": "Animator", "clips": [{"name": "A", "length": 0}]})", "length"},
      {R"({"type": "Animator", "clips": [{"name": "A", "length": 1, "tracks": [
          {"property": "size", "keys": []}]}]})",
       "property"},
      {R"({"type": "Animator", "clips": [{"name": "A", "length": 1, "tracks": [
          {"property": "color", "keys": [{"time": 0, "value": [1, 1, 1]}]}]}]})",
       "needs 4 numbers"},
      {R"({"type": "Animator", "clips": [{"name": "A", "length": 1, "tracks": [
          {"property": "scale", "keys": [{"time": 1, "value": [1, 1, 1]}, {"time": 0, "value": [1, 1, 1]}]}]}]})",
       "must not come before"},
      {R"({"type": "Animator", "defaultClip": "B", "clips": [{"name": "A", "length": 1}]})",
       "defaultClip"},
      {R"({"type": "Animator", "triggers": [{"trigger": "Fly", "clip": "Fly"}]})", "\"Fly\""},
      {R"({"type": "Animator", "speed": -1})", "speed"},
  };
  for (const Case& c : cases) {
    auto loaded = Parse(std::string(R"({"name": "M", "components": [)") + c.animator + "]}");
    ASSERT_FALSE(loaded) << c.animator;
    EXPECT_THAT(loaded.Error().message, ::testing::HasSubstr(c.expected)) << c.animator;
    EXPECT_THAT(loaded.Error().message, ::testing::HasSubstr("marker.json"));
  }
}

}  // namespace
}  // namespace engine
