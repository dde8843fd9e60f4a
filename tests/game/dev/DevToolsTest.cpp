// The developer overlay's model on the real game, headless: frame-time figures, the stage
// override, the time scale and the haptic log. (The overlay's rules for keys and touches are the
// program's: tests/app/dev/DevOverlayInputTest.cpp.)
#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "../world/WorldFixture.h"
#include "game/dev/DevTools.h"
#include "platform/haptics/DesktopHaptics.h"

namespace game::testing {
namespace {

// Frame times that are exact in binary, so that sums of them compare exactly.
constexpr double kFast = 1.0 / 64;
// Twice kFast, so two fast frames weigh as much as one slow frame in the one-second window.
constexpr double kSlow = 1.0 / 32;

TEST(FrameTimeStatsTest, NothingBeforeTheFirstFrame) {
  FrameTimeStats stats;
  EXPECT_EQ(stats.Last(), 0);
  EXPECT_EQ(stats.AverageOverLastSecond(), 0);
  EXPECT_EQ(stats.FramesPerSecond(), 0);
  EXPECT_TRUE(stats.HistoryMilliseconds().empty());
}

TEST(FrameTimeStatsTest, TheAverageCoversTheLastSecondAndThePlotTheLast120Frames) {
  FrameTimeStats stats;
  // 200 frames of 1/64 s make 3.125 s, and the last 64 of them fill the averaged second exactly,
  // hence 64 frames per second.
  for (int i = 0; i < 200; ++i) stats.Add(kFast);
  EXPECT_EQ(stats.AverageOverLastSecond(), kFast);
  EXPECT_EQ(stats.FramesPerSecond(), 64);
  // Half a second of slow frames: the second before it is 32 fast frames, not all 200.
  for (int i = 0; i < 16; ++i) stats.Add(kSlow);
  EXPECT_EQ(stats.Last(), kSlow);
  // 16 slow frames take 0.5 s and the 32 fast ones before them the other 0.5 s: 48 frames in one
  // second, a mean of 1/48.
  EXPECT_EQ(stats.AverageOverLastSecond(), 1.0 / 48);
  EXPECT_EQ(stats.FramesPerSecond(), 48);
  EXPECT_EQ(stats.Count(), 216u);

  const std::vector<float> plot = stats.HistoryMilliseconds();
  ASSERT_EQ(plot.size(), FrameTimeStats::kHistory);
  EXPECT_EQ(plot.front(), 15.625f) << "oldest first";
  // Of the 120 frames plotted the last 16 are slow, so indexes 0 to 103 are fast (1000/64 = 15.625
  // ms) and 104 to 119 slow (31.25 ms).
  EXPECT_EQ(plot[103], 15.625f);
  EXPECT_EQ(plot[104], 31.25f);
  EXPECT_EQ(plot.back(), 31.25f);
}

TEST(FrameTimeStatsTest, AFrameLongerThanASecondIsTheWholeAverage) {
  FrameTimeStats stats;
  for (int i = 0; i < 90; ++i) stats.Add(kFast);
  stats.Add(2.0);
  EXPECT_EQ(stats.AverageOverLastSecond(), 2.0);
  EXPECT_EQ(stats.FramesPerSecond(), 0.5);
  stats.Add(-1.0);  // a clock that stepped back is a frame of no time
  EXPECT_EQ(stats.Last(), 0);
  // The zero-length frame still counts as a frame: (2.0 + 0) / 2 = 1.0, with the 90 fast frames
  // still outside the window.
  EXPECT_EQ(stats.AverageOverLastSecond(), 1.0);
}

class DevToolsTest : public WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    // A failed ASSERT in the base only leaves the base's SetUp, so without this check the model
    // would be built on a game that may not be there.
    if (HasFatalFailure()) return;
    tools_ = std::make_unique<DevTools>(Scene(), Container(), &game_->GetHaptics());
  }
  // Lets the model go while the game whose scene, container and haptics it was given still exists.
  // A test that has already reset it loses nothing, since a second reset does nothing.
  void TearDown() override { tools_.reset(); }
  platform::DesktopHaptics& Haptics() { return game_->GetHaptics(); }

  std::unique_ptr<DevTools> tools_;
};

TEST_F(DevToolsTest, GoStoresTheStageAndShowsTheLobbyOncePerPress) {
  ASSERT_TRUE(tools_->HasStages());
  std::vector<GameStates> states;
  auto listen = Manager().gameStateSubject.Subscribe([&](GameStates s) { states.push_back(s); });
  PlayStage(0);
  // Drops the states that playing stage 0 went through, so that only what GoToStage emits is
  // compared.
  states.clear();

  EXPECT_TRUE(tools_->GoToStage(3));
  EXPECT_EQ(Data().CurrentStage(), 3);
  EXPECT_EQ(states, std::vector<GameStates>{GameStates::Lobby});
  EXPECT_EQ(Manager().GameState(), GameStates::Lobby);
  EXPECT_EQ(Active().GetObject().GetName(), "Stage 3-0");
  EXPECT_EQ(tools_->OverrideStage(), 3);

  // The stage manager's control ignores its own value; "Go" on it still starts over.
  Data().CurrentStage(7);
  EXPECT_TRUE(tools_->GoToStage(3));
  EXPECT_EQ(Data().CurrentStage(), 3);
  // One more Lobby, not two: the detour over stage 7 changed the stored number without emitting a
  // state.
  EXPECT_EQ(states.size(), 2u);

  EXPECT_TRUE(tools_->GoToStage(-3));
  EXPECT_EQ(Data().CurrentStage(), 0) << "no stage below the first";
  EXPECT_EQ(states.size(), 3u);
}

TEST_F(DevToolsTest, TheTimeScaleIsHeldWithinItsRangeAndScalesTheGameClock) {
  // The range is 0 to 4: 9 and infinity are held at 4, -1 at 0. NaN can't be ordered against
  // either end and gives the normal speed, 1.
  const struct {
    float asked, held;
  } cases[] = {{0.25f, 0.25f},
               {2.0f, 2.0f},
               {4.0f, 4.0f},
               {9.0f, 4.0f},
               {-1.0f, 0.0f},
               {0.0f, 0.0f},
               {std::numeric_limits<float>::infinity(), 4.0f},
               {std::numeric_limits<float>::quiet_NaN(), 1.0f}};
  for (const auto& c : cases) {
    tools_->SetTimeScale(c.asked);
    EXPECT_EQ(tools_->TimeScale(), c.held) << c.asked;
    EXPECT_EQ(Scene().GetClock().GetTimeScale(), c.held) << c.asked;
  }
  tools_->SetTimeScale(2);
  const double before = Now();
  Frame();
  EXPECT_NEAR(Now() - before, 2 * kFrame, 1e-6);
  tools_->SetTimeScale(0);
  Frame();
  // Still the two frame lengths from the first Frame, measured from the same start: the second
  // Frame added nothing.
  EXPECT_NEAR(Now() - before, 2 * kFrame, 1e-6) << "a scale of 0 stops game time";
}

TEST_F(DevToolsTest, TheHapticLogKeepsTheLatestPulsesNewestFirstBesideTheTrace) {
  std::vector<std::string> traced;
  Haptics().SetObserver([&](const platform::HapticRequest& r) { traced.emplace_back(r.kind); });
  const platform::HapticType types[] = {
      platform::HapticType::Selection,   platform::HapticType::Success,
      platform::HapticType::Warning,     platform::HapticType::Failure,
      platform::HapticType::LightImpact, platform::HapticType::MediumImpact,
      platform::HapticType::HeavyImpact};
  std::vector<std::string> sent;
  std::vector<double> times;
  for (platform::HapticType type : types) {
    Haptics().Play(type, false);
    sent.emplace_back(platform::ToString(type));
    times.push_back(Now());
    // Moves the game clock on, so each of the seven typed pulses has its own time and a wrong
    // entry shows in the log.
    Frame();
  }
  Haptics().Vibrate();
  Haptics().Vibrator().Vibrate();
  sent.insert(sent.end(), {"Vibrate", "Default"});
  // No frame runs between the last two pulses, so both carry the same time and only their kinds
  // tell their order.
  times.insert(times.end(), {Now(), Now()});

  EXPECT_EQ(traced, sent) << "the trace still hears every pulse";
  const auto& log = tools_->HapticLog();
  ASSERT_EQ(log.size(), DevTools::kHapticLogSize);
  for (size_t i = 0; i < log.size(); ++i) {
    // The log runs backwards through what was sent: of nine pulses, log[0] is sent[8] and log[1]
    // is sent[7]. The log must not be longer than sent, or this index wraps.
    const size_t from = sent.size() - 1 - i;
    EXPECT_EQ(log[i].kind, sent[from]) << i;
    EXPECT_DOUBLE_EQ(log[i].gameTime, times[from]) << i;
  }

  // Gone, the model hears no more; the trace does.
  tools_.reset();
  Haptics().Vibrate();
  EXPECT_EQ(traced.size(), sent.size() + 1);
  // The observer refers to the local list of this test, while the haptics live on with the game,
  // so it is taken off before the list goes.
  Haptics().SetObserver({});
}

}  // namespace
}  // namespace game::testing
