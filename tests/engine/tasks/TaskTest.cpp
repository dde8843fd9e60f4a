/*
 * Coroutine tasks are driven here by stepping a scene one frame at a time, so the timing does not
 * depend on the real clock. A component starts its own coroutines, which append a tag or the frame
 * number when they resume. The tests then read those lists or the task handle. Where the component
 * itself is destroyed its lists are gone too, so the scene's object and task counts are checked
 * instead.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Scene.h"

namespace engine {
namespace {

constexpr float kFrame = 1.0f / 60.0f;

class Waiter : public Component {
 public:
  std::vector<std::string> log;
  std::vector<uint64_t> frames;

  // The tag is taken by value because the coroutine keeps its parameters across the wait; a
  // reference to the caller's temporary string would dangle by then.
  Task WaitThenLog(float seconds, std::string tag, bool real = false) {
    if (real) {
      co_await WaitRealSeconds(seconds);
    } else {
      co_await WaitSeconds(seconds);
    }
    log.push_back(tag);
    frames.push_back(GetScene().Time().frame);
  }
  Task Ticker(int count) {
    for (int i = 0; i < count; ++i) {
      // Waits before recording, so the frame in which the task was started is not in the list.
      co_await NextFrame();
      frames.push_back(GetScene().Time().frame);
    }
  }
  Task DestroySelfThenWait() {
    co_await NextFrame();
    GetScene().Destroy(GetObject());
    // The task has to end at this wait: resuming would write to the log of a destroyed component.
    co_await WaitSeconds(1);
    log.push_back("resumed after own destruction");
  }
};

void RunFrames(Scene& scene, int n, float dt = kFrame) {
  for (int i = 0; i < n; ++i) scene.Frame(dt);
}

TEST(Task, ResumesOnFirstFrameAfterItsTime) {
  Scene scene;
  auto& w = scene.CreateObject("W").AddComponent<Waiter>();
  scene.Frame(kFrame);  // frame 1
  w.StartTask(w.WaitThenLog(0.5f, "done"));
  // 29 frames make about 0.483 s, still short of 0.5 s.
  RunFrames(scene, 29);
  EXPECT_TRUE(w.log.empty());
  scene.Frame(kFrame);  // 30 frames of 1/60 after the start: 0.5 s
  ASSERT_EQ(w.log.size(), 1u);
  EXPECT_EQ(w.frames[0], 31u);
}

TEST(Task, ZeroOrNegativeWaitResumesNextFrame) {
  Scene scene;
  auto& w = scene.CreateObject("W").AddComponent<Waiter>();
  w.StartTask(w.WaitThenLog(0, "zero"));
  w.StartTask(w.WaitThenLog(-1, "negative"));
  EXPECT_TRUE(w.log.empty());
  scene.Frame(kFrame);
  // The negative wait does not sort ahead of the zero one as an earlier time; both count as due
  // and keep their start order.
  EXPECT_EQ(w.log, (std::vector<std::string>{"zero", "negative"}));
}

TEST(Task, TasksOfTheSameFrameCallBackInTimeOrder) {
  Scene scene;
  auto& w = scene.CreateObject("W").AddComponent<Waiter>();
  // Started in the reverse of their due order, so start order alone would fail the check.
  w.StartTask(w.WaitThenLog(0.2f, "second"));
  w.StartTask(w.WaitThenLog(0.1f, "first"));
  RunFrames(scene, 20);
  EXPECT_EQ(w.log, (std::vector<std::string>{"first", "second"}));
}

TEST(Task, DeactivationCancelsForGood) {
  Scene scene;
  Object& o = scene.CreateObject("W");
  auto& w = o.AddComponent<Waiter>();
  TaskHandle handle = w.StartTask(w.WaitThenLog(0.5f, "never"));
  RunFrames(scene, 18);  // 0.3 s
  EXPECT_TRUE(handle.IsRunning());
  o.SetActive(false);
  EXPECT_FALSE(handle.IsRunning());
  RunFrames(scene, 10);
  o.SetActive(true);
  // One second is longer than both the 0.2 s that remained and the full 0.5 s, so neither a
  // resumed nor a restarted wait could go unnoticed.
  RunFrames(scene, 60);
  EXPECT_TRUE(w.log.empty());
}

TEST(Task, ParentDeactivationCancelsChildTasks) {
  Scene scene;
  Object& parent = scene.CreateObject("P");
  auto& w = scene.CreateObject("C", &parent).AddComponent<Waiter>();
  w.StartTask(w.WaitThenLog(0.1f, "never"));
  // No frame runs between the two calls, so the cancellation has to happen inside SetActive and
  // cannot wait for the next frame.
  parent.SetActive(false);
  parent.SetActive(true);
  RunFrames(scene, 30);
  EXPECT_TRUE(w.log.empty());
}

TEST(Task, StopAllTasksAndDestructionCancel) {
  Scene scene;
  auto& a = scene.CreateObject("A").AddComponent<Waiter>();
  a.StartTask(a.WaitThenLog(0.1f, "stopped"));
  a.StopAllTasks();
  Object& bObject = scene.CreateObject("B");
  auto& b = bObject.AddComponent<Waiter>();
  b.StartTask(b.WaitThenLog(0.1f, "destroyed"));
  scene.Destroy(bObject);
  RunFrames(scene, 30);
  EXPECT_TRUE(a.log.empty());
  EXPECT_EQ(scene.Tasks().RunningCount(), 0u);
}

TEST(Task, TaskThatDestroysItsOwnerEndsThere) {
  Scene scene;
  auto& w = scene.CreateObject("W").AddComponent<Waiter>();
  w.StartTask(w.DestroySelfThenWait());
  RunFrames(scene, 120);  // ASan reports any use of the freed owner
  EXPECT_EQ(scene.ObjectCount(), 0u);
  EXPECT_EQ(scene.Tasks().RunningCount(), 0u);
}

TEST(Task, ScaledWaitStopsWithTimeScaleRealWaitDoesNot) {
  Scene scene;
  auto& w = scene.CreateObject("W").AddComponent<Waiter>();
  w.StartTask(w.WaitThenLog(0.1f, "scaled"));
  w.StartTask(w.WaitThenLog(0.1f, "real", true));
  scene.GetClock().SetTimeScale(0);
  RunFrames(scene, 30);
  EXPECT_EQ(w.log, (std::vector<std::string>{"real"}));
  scene.GetClock().SetTimeScale(1);
  // Six frames add up to about 0.1 s, right on the edge; the seventh keeps rounding out of the
  // result.
  RunFrames(scene, 7);
  EXPECT_EQ(w.log, (std::vector<std::string>{"real", "scaled"}));
}

TEST(Task, NextFrameStepsOncePerFrame) {
  Scene scene;
  auto& w = scene.CreateObject("W").AddComponent<Waiter>();
  w.StartTask(w.Ticker(3));
  RunFrames(scene, 5);
  EXPECT_EQ(w.frames, (std::vector<uint64_t>{1, 2, 3}));
}

TEST(Task, StartOnInactiveOwnerIsDropped) {
  Scene scene;
  Object& o = scene.CreateObject("W");
  auto& w = o.AddComponent<Waiter>();
  o.SetActive(false);
  // The dropped start still returns a handle that can be queried, and activating the owner later
  // does not revive the task.
  EXPECT_FALSE(w.StartTask(w.WaitThenLog(0, "never")).IsRunning());
  o.SetActive(true);
  RunFrames(scene, 3);
  EXPECT_TRUE(w.log.empty());
}

}  // namespace
}  // namespace engine
