/*
 * Checks one-shot timers bound to an owner component by stepping a bare scene in fixed frames and
 * recording what calls back. Time passes only through RunSeconds, so the outcomes do not depend on
 * the real clock.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Scene.h"
#include "game/core/SomeUtils.h"

namespace game {
namespace {

constexpr float kFrame = 1.0f / 60.0f;

struct Owner : engine::Component {};

// The added half rounds to the nearest frame, so 0.3 s gives 18 frames even if the division falls
// just below 18.
void RunSeconds(engine::Scene& scene, float seconds) {
  for (int i = 0; i < static_cast<int>(seconds / kFrame + 0.5f); ++i) scene.Frame(kFrame);
}

TEST(SomeUtilsTimer, OwnerDeactivatedBeforeTheTimeNeverCallsBackEvenIfReactivated) {
  engine::Scene scene;
  engine::Object& object = scene.CreateObject("Owner");
  auto& owner = object.AddComponent<Owner>();
  int calls = 0;
  SomeUtils::timer(owner, 0.5f, [&] { ++calls; });
  RunSeconds(scene, 0.3f);
  object.SetActive(false);
  RunSeconds(scene, 0.1f);
  object.SetActive(true);
  // In total 1.4 s pass, well beyond the timer's 0.5 s, so a merely paused timer would show up
  // too.
  RunSeconds(scene, 1.0f);
  EXPECT_EQ(calls, 0);
}

TEST(SomeUtilsTimer, TimersOfOneFrameCallBackInTimeOrderOnce) {
  engine::Scene scene;
  auto& owner = scene.CreateObject("Owner").AddComponent<Owner>();
  std::vector<std::string> calls;
  SomeUtils::timer(owner, 0.2f, [&] { calls.push_back("0.2"); });
  // Started second but due first, so calling back in order of registration would fail.
  SomeUtils::timer(owner, 0.1f, [&] { calls.push_back("0.1"); });
  RunSeconds(scene, 0.1f);
  EXPECT_EQ(calls, (std::vector<std::string>{"0.1"}));
  RunSeconds(scene, 1.0f);
  EXPECT_EQ(calls, (std::vector<std::string>{"0.1", "0.2"}));
}

TEST(SomeUtilsTimer, CallbackMayDestroyItsOwner) {
  engine::Scene scene;
  engine::Object& object = scene.CreateObject("Owner");
  auto& owner = object.AddComponent<Owner>();
  bool called = false;
  // The owner is destroyed while its own callback is still running, so the timer code must not
  // need it afterwards.
  SomeUtils::timer(owner, 0, [&] {
    called = true;
    scene.Destroy(object);
  });
  RunSeconds(scene, 0.1f);
  EXPECT_TRUE(called);
  EXPECT_EQ(scene.ObjectCount(), 0u);
}

}  // namespace
}  // namespace game
