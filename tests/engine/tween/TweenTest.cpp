/*
 * Runs tweens inside a real scene and checks where the target stands, which callbacks ran and what
 * the handle reports after a known number of frames. A typical test chains options onto a new
 * tween, steps the scene with RunFrames, then compares with a value worked out by hand. The
 * fixture makes Linear the default ease, so a tween that names none moves in proportion to time.
 * That default is shared beyond a single scene, which is why scope objects put it back. Later
 * tests change tweens from inside callbacks, destroy targets in mid-flight and end the whole scene
 * while handles to its tweens remain.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "engine/tween/ObjectTweens.h"
#include "engine/tween/TweenSystem.h"
#include "tests/engine/tween/TweenTestSupport.h"

namespace engine::testing {
namespace {

using TweenTest = TweenSceneTest;

// Frame steps such as 0.1f are not exact in binary and their sum drifts a little, so mid-way
// values need a tolerance. Many end values are compared exactly instead, because a finished tween
// must land on its end value.
constexpr float kNear = 1e-5f;

TEST_F(TweenTest, KilledTweenStopsWhereItStands) {
  int completed = 0;
  int killed = 0;
  Tween tween =
      DoLocalMoveX(object_, 10, 1.0f).OnComplete([&] { ++completed; }).OnKill([&] { ++killed; });
  RunFrames(5, 0.1f);
  ASSERT_NEAR(object_.GetLocalPosition().x, 5, kNear);

  tween.Kill();
  EXPECT_FALSE(tween.IsActive());
  RunFrames(10, 0.1f);
  EXPECT_NEAR(object_.GetLocalPosition().x, 5, kNear);
  EXPECT_EQ(completed, 0);

  tween.Kill();  // already over: nothing happens again
  tween.Kill(true);
  // One count covers three Kill calls: only the first, made while the tween was active, may
  // notify. Kill(true) on a tween that is already over must not jump to 10 either.
  EXPECT_EQ(killed, 1);
  EXPECT_EQ(completed, 0);
  EXPECT_NEAR(object_.GetLocalPosition().x, 5, kNear);
}

TEST_F(TweenTest, DefaultHandleIsInactiveAndHarmless) {
  Tween none;
  EXPECT_FALSE(none.IsActive());
  none.Kill();
  none.Complete();
  // Setters on an empty handle must still return something that can be chained. The callback fails
  // the test if anything ever runs it.
  none.SetEase(Ease::OutBack).SetLoops(3).OnComplete([] { FAIL(); });
  EXPECT_FALSE(none.IsActive());
  EXPECT_EQ(none.Duration(), 0);
}

TEST_F(TweenTest, CompleteJumpsToTheEndAndNotifies) {
  int completed = 0;
  Tween tween = DoLocalMove(object_, {1, 2, 3}, 1.0f).OnComplete([&] { ++completed; });
  RunFrames(2, 0.1f);
  tween.Complete();
  EXPECT_EQ(object_.GetLocalPosition(), glm::vec3(1, 2, 3));
  EXPECT_EQ(completed, 1);
  EXPECT_FALSE(tween.IsActive());

  // Kill(complete) on an endless tween ends it at the end of its current pass.
  object_.SetLocalPosition({0, 0, 0});
  Tween endless = DoLocalMoveX(object_, 4, 1.0f).SetLoops(-1).OnComplete([&] { ++completed; });
  // After 2.5 s the tween is half-way through its third pass, at x = 2. Kill(true) then has to
  // move it to 4 and raise the shared count from 1 to 2, although endless loops have no last pass.
  RunFrames(25, 0.1f);
  endless.Kill(true);
  EXPECT_FLOAT_EQ(object_.GetLocalPosition().x, 4);
  EXPECT_EQ(completed, 2);
}

TEST_F(TweenTest, ReadsItsStartValueWhenItStartsNotWhenMade) {
  Tween move = DoLocalMoveX(object_, 10, 1.0f);
  Tween offset = DoLocalMoveY(object_, 2, 1.0f).SetRelative();
  object_.SetLocalPosition({4, 1, 0});  // after the tweens were made, before they run
  RunFrames(5, 0.1f);
  EXPECT_NEAR(object_.GetLocalPosition().x, 7, kNear);  // half-way from 4 to 10
  EXPECT_NEAR(object_.GetLocalPosition().y, 2, kNear);  // half-way from 1 to 1 + 2
  RunFrames(5, 0.1f);
  EXPECT_FLOAT_EQ(object_.GetLocalPosition().y, 3);
}

TEST_F(TweenTest, DelayHoldsTheStartUntilItHasPassed) {
  int started = 0;
  DoLocalMoveX(object_, 10, 1.0f).SetDelay(0.5f).OnStart([&] { ++started; });
  RunFrames(4, 0.1f);
  EXPECT_EQ(started, 0);
  object_.SetLocalPosition({6, 0, 0});  // still waiting: this is the start it will read
  RunFrames(1, 0.1f);
  EXPECT_EQ(started, 1);
  // The fifth frame used up the 0.5 s delay and read 6 as the start. Five more frames are half of
  // the 1 s duration, so x is 6 + 0.5 * (10 - 6) = 8.
  RunFrames(5, 0.1f);
  EXPECT_NEAR(object_.GetLocalPosition().x, 8, kNear);
  EXPECT_EQ(started, 1);
}

TEST_F(TweenTest, TweenMadeDuringAFrameStartsOnTheNextFrame) {
  auto& starter = object_.AddComponent<OnceInUpdate>();
  Tween tween;
  // The component hook runs in the middle of a frame. A step of 0.05 is half the duration, so
  // counting the creating frame would show 0.5 one frame too early.
  starter.action = [&] { tween = DoLocalMoveX(object_, 1, 0.1f); };
  RunFrames(1, 0.05f);
  ASSERT_TRUE(tween.IsActive());
  EXPECT_EQ(object_.GetLocalPosition().x, 0);  // the frame that made it does not count
  RunFrames(1, 0.05f);
  EXPECT_NEAR(object_.GetLocalPosition().x, 0.5f, kNear);
  RunFrames(1, 0.05f);
  EXPECT_FALSE(tween.IsActive());
  EXPECT_EQ(object_.GetLocalPosition().x, 1);
}

// One row of the ease table. A flag that is false makes the ease beside it irrelevant, and
// expectedHalfway is the position at half the duration of a move from 0 to 1.
struct EaseCase {
  bool changeDefault;
  Ease defaultEase;
  bool named;
  Ease namedEase;
  float expectedHalfway;
};

class TweenEaseChoice : public TweenSceneTest, public ::testing::WithParamInterface<EaseCase> {};

TEST_P(TweenEaseChoice, NamedEaseWinsOverTheProjectDefault) {
  const EaseCase& c = GetParam();
  // Lives until the end of the test body, so the chosen default holds while the tween is made and
  // while it runs. It is destroyed before the fixture's own scope, so the defaults are put back in
  // reverse order.
  DefaultEaseScope scope(c.changeDefault ? c.defaultEase : DefaultEase());
  Tween tween = DoLocalMoveX(object_, 1, 1.0f);
  if (c.named) tween.SetEase(c.namedEase);
  RunFrames(5, 0.1f);
  EXPECT_NEAR(object_.GetLocalPosition().x, c.expectedHalfway, kNear);
  RunFrames(5, 0.1f);
  EXPECT_EQ(object_.GetLocalPosition().x, 1);
}

// With half the time gone, OutQuad gives 1 - 0.5^2 = 0.75, InQuad 0.5^2 = 0.25, InCubic 0.5^3 =
// 0.125 and OutCubic 1 - 0.5^3 = 0.875. In the rows that name an ease, the default would give a
// different number, so the result tells which of the two was used.
INSTANTIATE_TEST_SUITE_P(
    Eases, TweenEaseChoice,
    ::testing::Values(EaseCase{true, Ease::OutQuad, false, {}, 0.75f},
                      EaseCase{true, Ease::InQuad, false, {}, 0.25f},
                      EaseCase{true, Ease::InCubic, false, {}, 0.125f},
                      EaseCase{true, Ease::InQuad, true, Ease::Linear, 0.5f},
                      EaseCase{true, Ease::OutQuad, true, Ease::InOutCubic, 0.5f},
                      EaseCase{true, Ease::Linear, true, Ease::OutCubic, 0.875f}));

// Uses no fixture, since the fixture would replace the default with Linear. It also depends on
// earlier tests having restored the default when they ended.
TEST(TweenDefaultEase, IsOutQuadOutOfTheBox) {
  EXPECT_EQ(TweenSystem::GetDefaultEase(), Ease::OutQuad);
}

TEST_F(TweenTest, RelativeMoveEndsAtStartPlusOffset) {
  object_.SetLocalPosition({3, 0, 0});
  DoLocalMove(object_, {2, -1, 0}, 0.5f).SetRelative();
  // One second of frames for a tween of half a second: the surplus frames must not carry the
  // object past start plus offset.
  RunFrames(10, 0.1f);
  EXPECT_EQ(object_.GetLocalPosition(), glm::vec3(5, -1, 0));
}

TEST_F(TweenTest, AdditiveMovesSum) {
  object_.SetLocalPosition({10, 0, 0});
  DoLocalMoveX(object_, 1, 0.5f).SetRelative().SetAdditive();
  DoLocalMoveX(object_, 2, 1.0f).SetRelative().SetAdditive();
  // At 0.25 s the first move is half done and adds 0.5, the second is a quarter done and adds 0.5,
  // so x is 11. Steps of 0.125 are exact in binary. By 1.25 s both have ended and x is 10 + 1 + 2.
  RunFrames(2, 0.125f);
  EXPECT_NEAR(object_.GetLocalPosition().x, 10 + 0.5f * 1 + 0.25f * 2, kNear);
  RunFrames(8, 0.125f);
  EXPECT_NEAR(object_.GetLocalPosition().x, 13, kNear);
}

TEST_F(TweenTest, AdditiveMoveStacksOnAnotherTweenOfTheSameValue) {
  // A drop-down text rises by 50 while another move of the same position carries it sideways;
  // as plain tweens, the second would pin the height at the value it read when it started.
  object_.SetLocalPosition({0, -50, 0});
  DoLocalMove(object_, {0, 50, 0}, 0.2f).SetRelative().SetAdditive();
  DoLocalMove(object_, {30, 0, 0}, 0.4f).SetRelative().SetAdditive().SetEase(Ease::OutQuad);
  // At 0.2 s the rise has finished, taking y from -50 to 0. The sideways move is half-way in time,
  // and OutQuad puts it at 0.75 * 30 = 22.5. Its own y offset is 0, so it leaves the height alone.
  RunFrames(2, 0.1f);
  EXPECT_NEAR(object_.GetLocalPosition().y, 0, kNear);
  EXPECT_NEAR(object_.GetLocalPosition().x, 30 * 0.75f, kNear);
  RunFrames(2, 0.1f);
  EXPECT_NEAR(object_.GetLocalPosition().x, 30, kNear);
  EXPECT_NEAR(object_.GetLocalPosition().y, 0, kNear);
}

TEST_F(TweenTest, LoopsRestartFromTheFirstStart) {
  int steps = 0;
  int completed = 0;
  Tween tween = DoLocalMoveX(object_, 1, 1.0f)
                    .SetRelative()
                    .SetLoops(3)
                    .OnStepComplete([&] { ++steps; })
                    .OnComplete([&] { ++completed; });
  RunFrames(15, 0.1f);
  EXPECT_NEAR(object_.GetLocalPosition().x, 0.5f, kNear);  // second pass, again from 0 to 1
  EXPECT_EQ(tween.CompletedLoops(), 1);
  RunFrames(15, 0.1f);
  EXPECT_FLOAT_EQ(object_.GetLocalPosition().x, 1);
  // Three passes give two step notifications: the end of the last pass is reported by OnComplete
  // alone.
  EXPECT_EQ(steps, 2);
  EXPECT_EQ(completed, 1);
  EXPECT_FALSE(tween.IsActive());

  object_.SetLocalPosition({0, 0, 0});
  Tween endless = DoLocalMoveX(object_, 2, 0.5f).SetLoops(-1);
  RunFrames(41, 0.25f);  // 20 passes and a half
  EXPECT_NEAR(object_.GetLocalPosition().x, 1, kNear);
  EXPECT_TRUE(endless.IsActive());
}

TEST_F(TweenTest, TimeScaleFreezesScaledTweensButNotRealTimeOnes) {
  Object& other = scene_.CreateObject("RealTime");
  Tween scaled = DoLocalMoveX(object_, 1, 1.0f);
  Tween real = DoLocalMoveX(other, 1, 1.0f).SetRealTime();
  RunFrames(2, 0.1f);
  // The zero scale survives RunFrames only while a 0.1 s frame fits within Clock::kMaxFrameTime,
  // because for longer frames the helper sets a scale of its own. The scaled tween stays at 0.2
  // while the real-time one goes on to 0.2 + 0.5 = 0.7.
  scene_.GetClock().SetTimeScale(0);
  RunFrames(5, 0.1f);
  EXPECT_NEAR(object_.GetLocalPosition().x, 0.2f, kNear);
  EXPECT_NEAR(other.GetLocalPosition().x, 0.7f, kNear);
  RunFrames(5, 0.1f);
  EXPECT_FALSE(real.IsActive());
  EXPECT_TRUE(scaled.IsActive());
  scene_.GetClock().SetTimeScale(2);
  // Four frames at double speed add 0.8 s to the 0.2 s run before the freeze, which just fills the
  // 1 s duration.
  RunFrames(4, 0.1f);
  EXPECT_FALSE(scaled.IsActive());
  EXPECT_EQ(object_.GetLocalPosition().x, 1);
}

TEST_F(TweenTest, DestroyedTargetEndsTheTweenQuietly) {
  int completed = 0;
  int updates = 0;
  Tween tween =
      DoLocalMoveX(object_, 10, 1.0f).OnComplete([&] { ++completed; }).OnUpdate([&] { ++updates; });
  RunFrames(3, 0.1f);
  const int updatesBefore = updates;
  // The handle has to report the end at once, before another frame runs. The later Kill and
  // Complete calls must not bring the callbacks back.
  scene_.Destroy(object_);
  EXPECT_FALSE(tween.IsActive());
  RunFrames(20, 0.1f);
  EXPECT_EQ(updates, updatesBefore);
  EXPECT_EQ(completed, 0);
  tween.Kill();
  tween.Complete();
  EXPECT_EQ(completed, 0);
}

class Fader : public Component {
 public:
  float alpha = 1;
};

TEST_F(TweenTest, GetterAndSetterAreNotCalledAfterTheirTargetDies) {
  auto& fader = object_.AddComponent<Fader>();
  Fader* raw = &fader;
  int writes = 0;
  // The system cannot see the pointer held inside the two lambdas. Passing the component as the
  // last argument ties the tween to its lifetime, so neither lambda runs once the component is
  // destroyed.
  Tween fade = tweens_.DoFloat([raw] { return raw->alpha; },
                               [raw, &writes](float a) {
                                 raw->alpha = a;  // after the free, a use after free
                                 ++writes;
                               },
                               0, 1.0f, &fader);
  RunFrames(2, 0.1f);
  EXPECT_EQ(writes, 2);
  scene_.Destroy(fader);  // freed at the end of the next frame
  EXPECT_FALSE(fade.IsActive());
  RunFrames(3, 0.1f);
  EXPECT_EQ(writes, 2);

  // A Ref that is already empty is a dead target, not "no target".
  Ref<Object> gone;
  int calls = 0;
  Tween orphan = tweens_.DoFloat(
      [&] {
        ++calls;
        return 0.0f;
      },
      [&](float) { ++calls; }, 1, 1.0f, gone);
  RunFrames(2, 0.1f);
  EXPECT_EQ(calls, 0);
  EXPECT_FALSE(orphan.IsActive());
}

TEST_F(TweenTest, CallbackMayDestroyItsOwnTarget) {
  int completed = 0;
  Tween tween = DoLocalMoveX(object_, 1, 1.0f);
  tween.SetLoops(3).OnStepComplete([&] { scene_.Destroy(object_); }).OnComplete([&] {
    ++completed;
  });
  RunFrames(3, 0.1f);
  // The frame is worth 0.1 * 50 = 5 s, more than the 2.7 s left. The first pass ends inside it and
  // its step callback destroys the target, so the remaining passes and OnComplete must be dropped
  // within that same frame.
  scene_.GetClock().SetTimeScale(50);  // one frame crosses every remaining pass
  RunFrames(1, 0.1f);
  EXPECT_FALSE(tween.IsActive());
  EXPECT_EQ(completed, 0);
  RunFrames(2, 0.1f);
}

TEST_F(TweenTest, CallbackMayKillItsOwnTween) {
  int completed = 0;
  // Declared before it is assigned because the callback captures it by reference; it must hold the
  // real handle by the time the first frame runs.
  Tween tween;
  tween = DoLocalMoveX(object_, 1, 1.0f)
              .OnUpdate([&] {
                // The limit lies between the positions of the second and third frames, 0.2 and
                // 0.3, so rounding cannot change which frame kills the tween.
                if (object_.GetLocalPosition().x > 0.25f) tween.Kill();
              })
              .OnComplete([&] { ++completed; });
  RunFrames(20, 0.1f);
  EXPECT_NEAR(object_.GetLocalPosition().x, 0.3f, kNear);
  EXPECT_FALSE(tween.IsActive());
  EXPECT_EQ(completed, 0);
}

TEST_F(TweenTest, CallbackMayCompleteItsOwnTween) {
  int completed = 0;
  Tween tween;
  tween = DoLocalMoveX(object_, 1, 1.0f).OnUpdate([&] { tween.Complete(); }).OnComplete([&] {
    ++completed;
  });
  RunFrames(1, 0.1f);
  EXPECT_EQ(object_.GetLocalPosition().x, 1);
  // Completing from inside the update must notify once, even though the step that called the
  // callback is still in progress.
  EXPECT_EQ(completed, 1);
  EXPECT_FALSE(tween.IsActive());
}

TEST_F(TweenTest, CallbackMayStartAndKillOtherTweens) {
  Object& second = scene_.CreateObject("Second");
  Object& third = scene_.CreateObject("Third");
  Tween follow;
  Tween victim;
  // Ends in the second frame and kills the victim before its turn in that frame, so the victim
  // keeps the 0.1 it reached in the first.
  DoLocalMoveX(object_, 1, 0.2f).OnComplete([&] {
    follow = DoLocalMoveX(second, 1, 0.2f);
    victim.Kill();
    // A burst of new tweens from inside the update must not disturb the list being stepped.
    for (int i = 0; i < 100; ++i) DoLocalMoveY(second, 1, 0.1f);
  });
  victim = DoLocalMoveX(third, 1, 1.0f);  // stepped after the first, in the same update
  RunFrames(2, 0.1f);
  ASSERT_TRUE(follow.IsActive());
  EXPECT_EQ(second.GetLocalPosition().x, 0);  // made during the update: starts next frame
  EXPECT_NEAR(third.GetLocalPosition().x, 0.1f, kNear);
  RunFrames(1, 0.1f);
  EXPECT_NEAR(second.GetLocalPosition().x, 0.5f, kNear);
  EXPECT_NEAR(third.GetLocalPosition().x, 0.1f, kNear);
  RunFrames(1, 0.1f);
  // The hundred vertical tweens last one frame and finish in the third; the follow-up move needs
  // the third and fourth. With the victim killed, nothing is left active.
  EXPECT_EQ(second.GetLocalPosition(), glm::vec3(1, 1, 0));
  EXPECT_EQ(tweens_.ActiveCount(), 0u);
}

TEST_F(TweenTest, CallbackMayReplaceItsOwnCallback) {
  std::vector<int> calls;
  Tween tween;
  tween = DoLocalMoveX(object_, 1, 0.3f).OnUpdate([&] {
    calls.push_back(1);
    // Replaces the function that is running at that moment, so the new one takes over from the
    // next frame. The frame that ends the tween also calls OnUpdate, hence three entries.
    tween.OnUpdate([&] { calls.push_back(2); });
  });
  RunFrames(3, 0.1f);
  EXPECT_EQ(calls, (std::vector<int>{1, 2, 2}));
}

TEST_F(TweenTest, CallbackHoldingItsOwnHandleDoesNotKeepTheTweenAlive) {
  auto holder = std::make_shared<Tween>();
  std::weak_ptr<Tween> watch = holder;
  *holder =
      DoLocalMoveX(object_, 1, 0.1f).OnComplete([holder] { EXPECT_FALSE(holder->IsActive()); });
  // From here only the callback's copy owns the handle, and the handle in turn refers to the tween
  // that stores the callback. The weak pointer expires only if the callback is released after the
  // tween ends.
  holder.reset();
  RunFrames(3, 0.1f);
  EXPECT_TRUE(watch.expired());
}

TEST_F(TweenTest, PunchEndsExactlyAtItsStart) {
  struct Case {
    int vibrato;
    float elasticity;
    float frame;
    float duration;
    bool fineFrames;  // frames short enough to see the swings
  };
  // Two durations are no whole number of frames: 0.37 s is 22.2 frames at 1/60 s, and 0.45 s is
  // 4.5 frames of 0.1 s. Their last step overshoots the end, and the object must still return to
  // its start exactly.
  for (const Case c : {Case{1, 1, 1 / 60.0f, 0.37f, true}, Case{10, 0.5f, 1 / 60.0f, 1.3f, true},
                       Case{3, 0, 1 / 60.0f, 0.5f, true}, Case{4, 1, 0.1f, 0.45f, false}}) {
    SCOPED_TRACE(::testing::Message() << "vibrato " << c.vibrato << " elasticity " << c.elasticity);
    const glm::vec3 start(1.25f, -3.5f, 0.3f);
    object_.SetLocalPosition(start);
    Tween punch = DoPunchPosition(object_, {0, 0, 2}, c.duration, c.vibrato, c.elasticity);
    float highest = start.z;
    float lowest = start.z;
    while (punch.IsActive()) {
      scene_.Frame(c.frame);
      highest = std::max(highest, object_.GetLocalPosition().z);
      lowest = std::min(lowest, object_.GetLocalPosition().z);
    }
    EXPECT_EQ(object_.GetLocalPosition(), start);
    if (!c.fineFrames) continue;
    EXPECT_GT(highest - start.z, 1.8f);  // it did swing out towards the punch
    // Elasticity 0 forbids any swing behind the start; the other finely stepped cases must show
    // one.
    if (c.elasticity == 0) {
      EXPECT_GE(lowest, start.z);
    } else {
      EXPECT_LT(lowest, start.z);
    }
  }
}

TEST_F(TweenTest, ValueBuildersWriteEveryKindOfValue) {
  struct Widget {
    glm::vec2 size{0, 31};
    glm::vec4 color{1, 1, 1, 1};
    glm::vec3 rgb{0, 0, 0};
  } widget;
  // These tweens get no target, so nothing ends them early if the widget goes away. The widget has
  // to outlive the frames that run them.
  tweens_.DoVec2([&] { return widget.size; }, [&](glm::vec2 s) { widget.size = s; }, {242, 31},
                 0.5f);
  tweens_.DoVec4([&] { return widget.color; }, [&](glm::vec4 c) { widget.color = c; }, {1, 1, 1, 0},
                 0.5f);
  tweens_.DoVec3([&] { return widget.rgb; }, [&](glm::vec3 c) { widget.rgb = c; }, {1, 0.5f, 0},
                 0.5f);
  const glm::quat quarter = glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 1, 0));
  DoLocalRotate(object_, quarter, 0.5f);
  RunFrames(2, 0.125f);
  // Near 121, neighbouring floats are almost 1e-5 apart, so kNear would leave hardly any room for
  // rounding.
  EXPECT_NEAR(widget.size.x, 121, 1e-3f);
  EXPECT_NEAR(widget.color.a, 0.5f, kNear);
  EXPECT_NEAR(widget.rgb.y, 0.25f, kNear);
  EXPECT_NEAR(glm::degrees(glm::angle(object_.GetLocalRotation())), 45, 1e-3f);
  RunFrames(2, 0.125f);
  EXPECT_EQ(widget.size, glm::vec2(242, 31));
  EXPECT_EQ(widget.color, glm::vec4(1, 1, 1, 0));
  EXPECT_EQ(object_.GetLocalRotation(), quarter);
}

TEST_F(TweenTest, AdditiveRotationsCompose) {
  const glm::vec3 up(0, 1, 0);
  DoLocalRotate(object_, glm::angleAxis(glm::radians(30.0f), up), 0.3f).SetRelative().SetAdditive();
  DoLocalRotate(object_, glm::angleAxis(glm::radians(60.0f), up), 0.5f).SetRelative().SetAdditive();
  RunFrames(6, 0.1f);
  const glm::quat expected = glm::angleAxis(glm::radians(90.0f), up);
  // A quaternion and its negative describe the same rotation, so the absolute dot product is
  // compared with 1 instead of the components.
  EXPECT_NEAR(std::abs(glm::dot(object_.GetLocalRotation(), expected)), 1, 1e-5f);
}

TEST_F(TweenTest, WorldMoveAndAxisTweensGoThroughTheParent) {
  Object& parent = scene_.CreateObject("Parent");
  parent.SetLocalPosition({1, 0, 0});
  parent.SetLocalScale({2, 2, 2});
  object_.SetParent(&parent, false);
  object_.SetLocalPosition({0, 3, 0});
  DoMove(object_, {5, 6, 0}, 0.2f);
  DoScaleZ(object_, 4, 0.2f);
  RunFrames(2, 0.1f);
  EXPECT_NEAR(glm::distance(object_.GetWorldPosition(), glm::vec3(5, 6, 0)), 0, kNear);
  // The parent sits at x = 1 with scale 2, so world x = 5 is local (5 - 1) / 2 = 2.
  EXPECT_NEAR(object_.GetLocalPosition().x, 2, kNear);
  EXPECT_EQ(object_.GetLocalScale(), glm::vec3(1, 1, 4));
}

TEST_F(TweenTest, PausedTweenWaitsAndResumes) {
  Tween tween = DoLocalMoveX(object_, 1, 1.0f);
  RunFrames(2, 0.1f);
  tween.Pause();
  RunFrames(5, 0.1f);
  EXPECT_TRUE(tween.IsActive());
  EXPECT_FALSE(tween.IsPlaying());
  // The 0.5 s spent paused do not count: one frame after Play the tween goes from 0.2 to 0.3.
  EXPECT_NEAR(object_.GetLocalPosition().x, 0.2f, kNear);
  tween.Play();
  RunFrames(1, 0.1f);
  EXPECT_NEAR(object_.GetLocalPosition().x, 0.3f, kNear);
}

// Builds its own scene, because the fixture adds a tween system up front and this test needs to
// see it appear on first use.
TEST(TweenSystemLifetime, IsAddedOnFirstUseAndEndsItsTweensWithTheScene) {
  auto scene = std::make_unique<Scene>();
  Object& object = scene->CreateObject("A");
  ASSERT_EQ(scene->GetSystem<TweenSystem>(), nullptr);
  Tween tween = DoLocalMoveX(object, 1, 1.0f);
  TweenSystem* system = scene->GetSystem<TweenSystem>();
  ASSERT_NE(system, nullptr);
  EXPECT_EQ(&Tweens(*scene), system);
  EXPECT_EQ(&Tweens(object), system);
  float value = 0;
  Tween untargeted = system->DoFloat([&] { return value; }, [&](float v) { value = v; }, 1, 1.0f)
                         .SetEase(Ease::Linear);
  scene->Frame(0.1f);
  EXPECT_TRUE(tween.IsActive());
  EXPECT_TRUE(untargeted.IsActive());
  scene.reset();
  EXPECT_FALSE(tween.IsActive());
  EXPECT_FALSE(untargeted.IsActive());
  tween.Kill();
  untargeted.Complete();
  // One linear frame of 0.1 s left the value at 0.1. Complete after the scene is gone must not
  // call the setter, which would have written 1.
  EXPECT_NEAR(value, 0.1f, kNear);
}

TEST_F(TweenTest, KillAllStopsEverything) {
  Tween a = DoLocalMoveX(object_, 1, 1.0f);
  Sequence s = tweens_.NewSequence();
  s.Append(DoLocalMoveY(object_, 1, 1.0f));
  RunFrames(1, 0.1f);
  // The sequence counts as one and the tween appended to it is not counted apart, so the total is
  // 2 and not 3.
  EXPECT_EQ(tweens_.ActiveCount(), 2u);
  tweens_.KillAll();
  EXPECT_FALSE(a.IsActive());
  EXPECT_FALSE(s.IsActive());
  RunFrames(1, 0.1f);
  EXPECT_EQ(tweens_.ActiveCount(), 0u);
  EXPECT_NEAR(object_.GetLocalPosition().x, 0.1f, kNear);
}

}  // namespace
}  // namespace engine::testing
