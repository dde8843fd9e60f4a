/*
 * Sequences are built from moves, intervals and callbacks, then stepped by whole frames while
 * object positions and callback order are compared with a timeline worked out by hand. Most tests
 * pick frame lengths that land on or near step boundaries, since that is where order, carried-over
 * time and loop restarts matter. Callbacks write to locals of the test by reference, so those
 * locals must outlive the last frame that can run them. The later tests kill, complete, nest or
 * restart sequences, or destroy their targets, part-way through.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/tween/ObjectTweens.h"
#include "engine/tween/Sequence.h"
#include "engine/tween/TweenSystem.h"
#include "tests/engine/tween/TweenTestSupport.h"

namespace engine::testing {
namespace {

using SequenceTest = TweenSceneTest;

constexpr float kNear = 1e-5f;

struct FrameCase {
  std::string name;
  float realSeconds;  // the clock clamps a frame to 0.1 s; the time scale makes longer ones
  float timeScale;
  // Number of the first frame at which the summed time counts as having reached 1.0 s. With frames
  // of 0.3 s that is frame 4 (1.2 s), and 2.0 s is reached at frame 7 (2.1 s).
  uint64_t frameReaching1;
  uint64_t frameReaching2;
};

class SequenceTiming : public TweenSceneTest, public ::testing::WithParamInterface<FrameCase> {};

TEST_P(SequenceTiming, StepsLandOnTheFrameThatReachesTheirTime) {
  const FrameCase& c = GetParam();
  scene_.GetClock().SetTimeScale(c.timeScale);
  uint64_t appendedAt = 0;
  uint64_t insertedAt = 0;
  uint64_t endAt = 0;
  Sequence seq = tweens_.NewSequence();
  // The timeline is an interval from 0 to 1, a callback at 1, a move from 1 to 2 and a callback at
  // 2. The inserted callback is added last but belongs at 1, so it must share a frame with the
  // first.
  seq.AppendInterval(1.0f)
      .AppendCallback([&] { appendedAt = FrameIndex(); })
      .Append(DoLocalMoveX(object_, 1, 1.0f))
      .AppendCallback([&] { endAt = FrameIndex(); })
      .InsertCallback(1.0f, [&] { insertedAt = FrameIndex(); });
  float xInCrossingFrame = -1;
  // The frame limit turns a sequence that never ends into a failed check instead of a hang.
  while (seq.IsActive() && FrameIndex() < 1000) {
    scene_.Frame(c.realSeconds);
    if (FrameIndex() == c.frameReaching1) xInCrossingFrame = object_.GetLocalPosition().x;
  }
  EXPECT_EQ(appendedAt, c.frameReaching1);
  EXPECT_EQ(insertedAt, c.frameReaching1);
  EXPECT_EQ(endAt, c.frameReaching2);
  // The move after the interval got the part of the crossing frame past 1.0 s.
  const double frameTime = static_cast<double>(c.realSeconds * c.timeScale);
  // In the "Long" case four frames make 1.2 s, so the move has already had 0.2 s and x must be
  // 0.2, not 0.
  EXPECT_NEAR(xInCrossingFrame, c.frameReaching1 * frameTime - 1.0, 1e-4);
  EXPECT_EQ(object_.GetLocalPosition().x, 1);
}

// The "Fiftieth" case expects frame 50 although the float sum is slightly below 1.0, so a
// shortfall from rounding must count as reached.
INSTANTIATE_TEST_SUITE_P(FrameTimes, SequenceTiming,
                         ::testing::Values(FrameCase{"Sixtieth", 1 / 60.0f, 1, 60, 120},
                                           FrameCase{"Tenth", 0.1f, 1, 10, 20},
                                           // 0.02f is a hair under 0.02: 50 of them fall short
                                           FrameCase{"Fiftieth", 0.02f, 1, 50, 100},
                                           FrameCase{"Long", 0.1f, 3, 4, 7},
                                           FrameCase{"QuarterHitsExactly", 0.0625f, 4, 4, 8}),
                         [](const auto& info) { return info.param.name; });

TEST_F(SequenceTest, JoinRunsTogetherWithThePreviousStep) {
  Sequence seq = tweens_.NewSequence();
  seq.Append(DoLocalMoveX(object_, 1, 1.0f))
      .Join(DoLocalMoveY(object_, 2, 1.0f))
      .Append(DoLocalMoveZ(object_, 1, 0.5f));
  // The joined move shares the span from 0 to 1, so only the last move adds to the length: 1.0 +
  // 0.5.
  EXPECT_FLOAT_EQ(seq.Duration(), 1.5f);
  RunFrames(5, 0.1f);
  EXPECT_NEAR(object_.GetLocalPosition().x, 0.5f, kNear);
  EXPECT_NEAR(object_.GetLocalPosition().y, 1, kNear);
  EXPECT_EQ(object_.GetLocalPosition().z, 0);
  RunFrames(7, 0.1f);
  // At 1.2 s the last move has had 0.2 of its 0.5 s, which is 0.4 of the way.
  EXPECT_NEAR(object_.GetLocalPosition().z, 0.4f, kNear);
  RunFrames(3, 0.1f);
  EXPECT_EQ(object_.GetLocalPosition(), glm::vec3(1, 2, 1));
  EXPECT_FALSE(seq.IsActive());
}

TEST_F(SequenceTest, InsertAndPrependPlaceStepsOnTheTimeline) {
  Sequence seq = tweens_.NewSequence();
  seq.Append(DoLocalMoveX(object_, 1, 1.0f))
      .Insert(0.5f, DoLocalMoveY(object_, 1, 1.0f))
      .Join(DoLocalMoveZ(object_, 1, 0.25f))  // with the inserted step
      .PrependInterval(0.5f);                 // everything half a second later
  // After the shift x moves from 0.5 to 1.5, y from 1.0 to 2.0 and z from 1.0 to 1.25. At 1.0 s
  // only x has moved, and at 1.25 s z is done while y is a quarter of the way.
  EXPECT_FLOAT_EQ(seq.Duration(), 2.0f);
  RunFrames(4, 0.25f);
  EXPECT_NEAR(object_.GetLocalPosition().x, 0.5f, kNear);
  EXPECT_EQ(object_.GetLocalPosition().y, 0);
  EXPECT_EQ(object_.GetLocalPosition().z, 0);
  RunFrames(1, 0.25f);
  EXPECT_NEAR(object_.GetLocalPosition().x, 0.75f, kNear);
  EXPECT_NEAR(object_.GetLocalPosition().y, 0.25f, kNear);
  EXPECT_EQ(object_.GetLocalPosition().z, 1);

  std::vector<std::string> order;
  Sequence first = tweens_.NewSequence();
  // The callback is placed at 0 first, and the prepended move then pushes it to 0.5. Both fall due
  // in the same frame, and the completion of the move must come before the callback.
  first.AppendCallback([&] { order.push_back("b"); })
      .Prepend(DoLocalMoveX(object_, 0, 0.5f).OnComplete([&] { order.push_back("a"); }));
  EXPECT_FLOAT_EQ(first.Duration(), 0.5f);
  RunFrames(3, 0.25f);
  EXPECT_EQ(order, (std::vector<std::string>{"a", "b"}));
}

TEST_F(SequenceTest, StepsAtTheSameTimeRunInTheOrderAdded) {
  std::vector<std::string> order;
  Sequence seq = tweens_.NewSequence();
  seq.AppendInterval(1.2f)
      .AppendCallback([&] { order.push_back("darts"); })
      .AppendCallback([&] { order.push_back("splash"); })
      .AppendCallback([&] {
        // This callback sits before the zero-length move and so must still see 0, while the one
        // after it must see 1500 in the same frame.
        order.push_back("title x=" +
                        std::to_string(static_cast<int>(object_.GetLocalPosition().x)));
      })
      .Append(DoLocalMoveX(object_, 1500, 0))
      .AppendCallback([&] {
        order.push_back("after x=" +
                        std::to_string(static_cast<int>(object_.GetLocalPosition().x)));
      });
  // Twelve frames only just reach 1.2 s; the thirteenth leaves a margin for rounding.
  RunFrames(13, 0.1f);
  EXPECT_EQ(order, (std::vector<std::string>{"darts", "splash", "title x=0", "after x=1500"}));
}

TEST_F(SequenceTest, ZeroLengthStepAppliesInTheSameFrameAndFeedsTheNextStart) {
  object_.SetLocalPosition({0, 0, 5});
  Sequence seq = tweens_.NewSequence();
  seq.Append(DoLocalMoveZ(object_, 2.5f, 1.0f))
      .Append(DoLocalMoveZ(object_, 11, 0))
      .Append(DoLocalMoveZ(object_, 20, 1.0f));
  RunFrames(4, 0.25f);
  EXPECT_EQ(object_.GetLocalPosition().z, 11);  // the next move starts at 11 and has had no time
  RunFrames(1, 0.25f);
  // A quarter of the way from 11 to 20 is 13.25. Had the start been read when the sequence was
  // built, the move would have begun at 5.
  EXPECT_NEAR(object_.GetLocalPosition().z, 11 + 9 * 0.25f, kNear);
}

TEST_F(SequenceTest, LoopsRestartEveryStepFromItsFirstStart) {
  // The target pusher: in to 2.5, snap out to 11, again and again from where it first stood.
  object_.SetLocalPosition({0, 0, 5});
  Sequence seq = tweens_.NewSequence();
  seq.Append(DoLocalMoveZ(object_, 2.5f, 1.0f)).Append(DoLocalMoveZ(object_, 11, 0)).SetLoops(-1);
  RunFrames(2, 0.25f);
  EXPECT_NEAR(object_.GetLocalPosition().z, 3.75f, kNear);
  RunFrames(4, 0.25f);  // t = 1.5: second pass, half-way from 5 (not from 11) to 2.5
  EXPECT_NEAR(object_.GetLocalPosition().z, 3.75f, kNear);
  RunFrames(37, 0.25f);  // t = 10.75
  // Ten passes of 1 s are complete and the eleventh is at 0.75, so z is 3.125.
  EXPECT_NEAR(object_.GetLocalPosition().z, 5 - 2.5f * 0.75f, kNear);
  EXPECT_TRUE(seq.IsActive());
  EXPECT_EQ(seq.CompletedLoops(), 10);
}

TEST_F(SequenceTest, LoopPutsLaterStepsBackBeforeTheyRunAgain) {
  Sequence seq = tweens_.NewSequence();
  seq.AppendInterval(0.5f).Append(DoLocalMoveX(object_, 1, 0.5f)).SetLoops(2);
  // At 1.0 s the first pass has brought x to 1, but the same frame opens the second pass, whose
  // interval comes first. The move must therefore be undone at the loop and not when it next
  // begins.
  RunFrames(4, 0.25f);
  EXPECT_EQ(object_.GetLocalPosition().x, 0);  // a new pass: the move has not begun again yet
  RunFrames(1, 0.25f);
  EXPECT_EQ(object_.GetLocalPosition().x, 0);
  RunFrames(2, 0.25f);
  EXPECT_NEAR(object_.GetLocalPosition().x, 0.5f, kNear);
}

TEST_F(SequenceTest, LoopingBlinkComesBackToItsFirstColour) {
  glm::vec4 color{0.2f, 0.4f, 0.6f, 1};
  const glm::vec4 origin = color;
  auto get = [&] { return color; };
  auto set = [&](glm::vec4 c) { color = c; };
  Sequence blink = tweens_.NewSequence();
  // Alpha falls to 0.6 in 0.9 s and the second step restores the whole colour in another 0.9 s, so
  // one pass takes 1.8 s.
  blink.Append(tweens_.DoFloat([&] { return color.a; }, [&](float a) { color.a = a; }, 0.6f, 0.9f))
      .Append(tweens_.DoVec4(get, set, origin, 0.9f))
      .SetLoops(-1);
  RunFrames(18, 0.1f);  // one blink
  EXPECT_NEAR(color.a, 1, kNear);
  RunFrames(9, 0.1f);
  EXPECT_NEAR(color.a, 0.6f, kNear);
  EXPECT_NEAR(color.r, origin.r, kNear);
  // Killing leaves the colour as it is. It also ends an endless sequence that would otherwise keep
  // references to the local colour.
  blink.Kill();
  RunFrames(5, 0.1f);
  EXPECT_NEAR(color.a, 0.6f, kNear);
}

TEST_F(SequenceTest, CallbacksFireOnEveryPassEvenWhenAFrameSpansSeveral) {
  int ticks = 0;
  int passes = 0;
  int completed = 0;
  Sequence seq = tweens_.NewSequence();
  seq.AppendInterval(0.2f)
      .InsertCallback(0.1f, [&] { ++ticks; })
      .SetLoops(5)
      .OnStepComplete([&] { ++passes; })
      .OnComplete([&] { ++completed; });
  // Duration covers a single pass; the five loops are not multiplied in.
  EXPECT_FLOAT_EQ(seq.Duration(), 0.2f);
  RunFrames(1, 0.3f);
  EXPECT_EQ(ticks, 2);  // t = 0.1 and 0.3
  RunFrames(1, 0.3f);
  EXPECT_EQ(ticks, 3);  // 0.5
  RunFrames(1, 0.3f);
  EXPECT_EQ(ticks, 5);  // 0.7, 0.9
  EXPECT_EQ(completed, 0);
  RunFrames(1, 0.3f);
  EXPECT_EQ(ticks, 5);
  // Five passes give four step callbacks, because the end of the last pass is reported through
  // OnComplete alone.
  EXPECT_EQ(passes, 4);
  EXPECT_EQ(completed, 1);
}

TEST_F(SequenceTest, StepBelongsToTheSequence) {
  Tween step = DoLocalMoveX(object_, 1, 1.0f);
  Sequence seq = tweens_.NewSequence();
  seq.AppendInterval(1.0f).Append(step);
  RunFrames(5, 0.1f);
  EXPECT_EQ(object_.GetLocalPosition().x, 0);  // not run on its own
  EXPECT_TRUE(step.IsActive());
  // Only the sequence is counted; a step that was handed over is no longer an entry of its own.
  EXPECT_EQ(tweens_.ActiveCount(), 1u);
  RunFrames(10, 0.1f);
  EXPECT_NEAR(object_.GetLocalPosition().x, 0.5f, kNear);
  step.Complete();  // a step is completed through its sequence only
  step.Pause();
  RunFrames(5, 0.1f);
  // At 2.0 s the move has had its full second: neither call changed its course inside the
  // sequence.
  EXPECT_EQ(object_.GetLocalPosition().x, 1);
  EXPECT_FALSE(step.IsActive());
  EXPECT_FALSE(seq.IsActive());
}

TEST_F(SequenceTest, KilledSequenceStopsWhereItStands) {
  int late = 0;
  int completed = 0;
  Tween step = DoLocalMoveX(object_, 1, 1.0f);
  Sequence seq = tweens_.NewSequence();
  seq.Append(step).AppendCallback([&] { ++late; }).OnComplete([&] { ++completed; });
  RunFrames(4, 0.1f);
  seq.Kill();
  // The handle of the step goes inactive together with the sequence that owns it.
  EXPECT_FALSE(step.IsActive());
  RunFrames(10, 0.1f);
  EXPECT_NEAR(object_.GetLocalPosition().x, 0.4f, kNear);
  EXPECT_EQ(late, 0);
  EXPECT_EQ(completed, 0);
}

TEST_F(SequenceTest, KilledStepGoesSilentAndTheSequenceKeepsItsTiming) {
  uint64_t calledAt = 0;
  Tween step = DoLocalMoveX(object_, 1, 1.0f);
  Sequence seq = tweens_.NewSequence();
  seq.Append(step).Append(DoLocalMoveY(object_, 1, 0.5f)).AppendCallback([&] {
    calledAt = FrameIndex();
  });
  RunFrames(3, 0.1f);
  step.Kill();
  RunFrames(20, 0.1f);
  EXPECT_NEAR(object_.GetLocalPosition().x, 0.3f, kNear);
  EXPECT_EQ(object_.GetLocalPosition().y, 1);
  // The killed move keeps its slot of 1.0 s and the next one adds 0.5 s, which makes 15 frames of
  // 0.1 s. Closing the gap would have brought the callback forward.
  EXPECT_EQ(calledAt, 15u);
}

TEST_F(SequenceTest, DestroyedTargetsEndQuietly) {
  // The sequence's own target: the whole sequence ends, without callbacks.
  Object& owner = scene_.CreateObject("Owner");
  int called = 0;
  Sequence owned = tweens_.NewSequence(&owner);
  owned.Append(DoLocalMoveX(object_, 1, 1.0f)).AppendCallback([&] { ++called; }).OnComplete([&] {
    ++called;
  });
  RunFrames(3, 0.1f);
  scene_.Destroy(owner);
  // No frame has run since the destruction, so the link to the owner takes effect at once.
  EXPECT_FALSE(owned.IsActive());
  RunFrames(10, 0.1f);
  EXPECT_NEAR(object_.GetLocalPosition().x, 0.3f, kNear);
  EXPECT_EQ(called, 0);

  // A step's target: that step goes quiet, the rest plays on.
  Object& doomed = scene_.CreateObject("Doomed");
  int after = 0;
  Sequence seq = tweens_.NewSequence();
  seq.Append(DoLocalMoveX(doomed, 1, 1.0f))
      .AppendCallback([&] { ++after; })
      .Append(DoLocalMoveY(object_, 1, 0.5f));
  RunFrames(3, 0.1f);
  scene_.Destroy(doomed);
  RunFrames(20, 0.1f);
  // The callback behind the dead step still fires once, at its planned time.
  EXPECT_EQ(after, 1);
  EXPECT_EQ(object_.GetLocalPosition().y, 1);
  EXPECT_FALSE(seq.IsActive());
}

TEST_F(SequenceTest, CallbacksMayKillTheirSequenceOrDestroyTheNextTarget) {
  Object& next = scene_.CreateObject("Next");
  int completed = 0;
  Sequence seq = tweens_.NewSequence();
  // All steps after the interval fall due in one frame. The first callback removes a target before
  // its move begins, and the second kills the sequence while it is being stepped, so the last move
  // must not apply.
  seq.AppendInterval(0.2f)
      .AppendCallback([&] { scene_.Destroy(next); })
      .Append(DoLocalMoveX(next, 1, 0))
      .AppendCallback([&] { seq.Kill(); })
      .Append(DoLocalMoveX(object_, 1, 0))
      .OnComplete([&] { ++completed; });
  RunFrames(5, 0.1f);
  EXPECT_FALSE(seq.IsActive());
  EXPECT_EQ(object_.GetLocalPosition().x, 0);
  EXPECT_EQ(completed, 0);
}

TEST_F(SequenceTest, CompleteRunsTheRestAtOnce) {
  std::vector<int> calls;
  Sequence seq = tweens_.NewSequence();
  seq.Append(DoLocalMoveX(object_, 1, 1.0f))
      .AppendCallback([&] { calls.push_back(1); })
      .Append(DoLocalMoveY(object_, 2, 1.0f))
      .OnComplete([&] { calls.push_back(2); });
  RunFrames(2, 0.1f);
  // Runs the remaining steps inside the call, in timeline order, with the sequence's own
  // completion last. No further frame is needed.
  seq.Complete();
  EXPECT_EQ(object_.GetLocalPosition(), glm::vec3(1, 2, 0));
  EXPECT_EQ(calls, (std::vector<int>{1, 2}));
  EXPECT_FALSE(seq.IsActive());
}

TEST_F(SequenceTest, StepReadsItsStartWhenItBegins) {
  Sequence seq = tweens_.NewSequence();
  // The relative move takes its start when it begins, at x = 5, and therefore ends at 6. Reading
  // it when the sequence was built would have ended at 1.
  seq.Append(DoLocalMoveX(object_, 5, 1.0f)).Append(DoLocalMoveX(object_, 1, 1.0f).SetRelative());
  RunFrames(15, 0.1f);
  EXPECT_NEAR(object_.GetLocalPosition().x, 5.5f, kNear);
  RunFrames(5, 0.1f);
  EXPECT_FLOAT_EQ(object_.GetLocalPosition().x, 6);
}

TEST_F(SequenceTest, NestedSequencePlaysAsOneStep) {
  std::vector<uint64_t> frames;
  Sequence inner = tweens_.NewSequence();
  inner.AppendInterval(0.5f).AppendCallback([&] { frames.push_back(FrameIndex()); }).SetLoops(2);
  Sequence outer = tweens_.NewSequence();
  outer.AppendInterval(0.25f).Append(inner).AppendCallback([&] { frames.push_back(FrameIndex()); });
  // A nested sequence counts with all its loops: 0.25 + 2 × 0.5 = 1.25.
  EXPECT_FLOAT_EQ(outer.Duration(), 1.25f);
  RunFrames(10, 0.25f);
  // The inner callbacks fall at 0.75 s and 1.25 s, which are frames 3 and 5. The outer callback is
  // also due at 1.25 s and follows the inner one.
  EXPECT_EQ(frames, (std::vector<uint64_t>{3, 5, 5}));
  EXPECT_FALSE(outer.IsActive());
  EXPECT_FALSE(inner.IsActive());
}

TEST_F(SequenceTest, ShakeEndsAtRestEvenWhenRestartedMidWay) {
  const glm::vec3 rest(0, 5, -10);
  object_.SetWorldPosition(rest);
  Sequence shake;
  auto startShake = [&] {
    // The old shake has to go first, or two sequences would move the same object at once.
    if (shake.IsActive()) shake.Kill();
    shake = tweens_.NewSequence();
    // The punch starts from wherever the object stands, so it may end away from rest. The absolute
    // move behind it brings the object back to the exact position.
    shake.Append(DoPunchPosition(object_, {0, 0, 0.4f}, 0.3f, 1, 1))
        .Append(DoMove(object_, rest, 0.5f));
  };
  startShake();
  RunFrames(10, 1 / 60.0f);
  EXPECT_GT(glm::distance(object_.GetWorldPosition(), rest), 0.01f);
  startShake();  // from where it stands
  // A full shake lasts 0.3 + 0.5 = 0.8 s, or 48 frames of 1/60 s. It must still be running after
  // 47, which shows that the restart began from zero.
  RunFrames(47, 1 / 60.0f);
  EXPECT_TRUE(shake.IsActive());
  RunFrames(1, 1 / 60.0f);
  EXPECT_FALSE(shake.IsActive());
  EXPECT_EQ(object_.GetWorldPosition(), rest);
}

}  // namespace
}  // namespace engine::testing
