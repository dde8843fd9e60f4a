// The frame loop over the composed game, on a wall clock the test moves: a window's frames last
// the wall-clock time they took (clamped against stalls, the physics still on its fixed step), so
// a slow machine plays at the player's pace; headless frames stay 1/60 s, tick-counted.
#include "app/FrameLoop.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>

#include "game/hub/GameManager.h"
#include "support/AppFixture.h"

namespace app {
namespace {

using std::chrono::duration;
using std::chrono::duration_cast;
using Millis = std::chrono::milliseconds;

// Waits return at once, moving the clock on; the machine's work on a frame costs `frameCost`,
// spent before each frame starts.
class SteppedWallClock final : public WallClock {
 public:
  explicit SteppedWallClock(Millis frameCost) : frameCost_(frameCost) {}
  TimePoint Now() override { return now_; }
  void SleepUntil(TimePoint when) override { now_ = std::max(now_, when); }
  void Work() { now_ += frameCost_; }
  double Elapsed() const { return duration<double>(now_ - TimePoint{}).count(); }

 private:
  TimePoint now_{};
  Millis frameCost_;
};

// Counts the physics steps and their length.
class StepCounter final : public engine::SceneSystem {
 public:
  void OnFixedStep(engine::Scene&, float step) override {
    ++steps;
    longest = std::max(longest, step);
  }
  int steps = 0;
  float longest = 0;
};

TEST(FrameLoopTest, AWindowPlaysAtTheWallClocksPaceAndHeadlessRunsStayOnFixedFrames) {
  struct Case {
    const char* what;
    FrameTiming timing;
    int frameCostMs;
    uint64_t frames;     // to 10 game seconds
    double wallSeconds;  // that they take
  } cases[] = {
      {"a window on a slow machine", FrameTiming::Measured, 50, 200, 10.0},
      {"a window on a fast machine, paced to 60 a second", FrameTiming::Measured, 5, 600, 10.0},
      {"a window that stalls: each frame counts at most 0.1 s", FrameTiming::Measured, 250, 100,
       25.0},
      {"headless on a slow machine: slow motion, same game", FrameTiming::Fixed, 50, 600, 30.0},
      {"headless --realtime on a fast machine", FrameTiming::FixedPaced, 5, 600, 10.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testsupport::TempDir data;
    auto game = apptest::ComposeGame(apptest::RealAssetsConfig(data.Path()));
    ASSERT_TRUE(game);
    engine::Scene& scene = game->GetScene();
    StepCounter& physics = scene.AddSystem(std::make_unique<StepCounter>());
    SteppedWallClock clock{Millis(c.frameCostMs)};
    std::optional<double> lobbyAt;  // wall seconds
    FrameLoop loop(scene, c.timing, clock);
    const uint64_t frames = loop.Run({std::nullopt, 10.0}, [&] {
      if (!lobbyAt && game->GetGameManager().GameState() == game::GameStates::Lobby)
        lobbyAt = clock.Elapsed();
      clock.Work();
      return true;
    });
    // Within a frame: the first frame has nothing to measure and counts 1/60 s.
    const double frameCost = c.frameCostMs / 1000.0;
    EXPECT_NEAR(static_cast<double>(frames), static_cast<double>(c.frames), 1.0);
    EXPECT_NEAR(scene.Time().time, 10.0, 1e-4) << "the run ends on the limit";
    EXPECT_NEAR(clock.Elapsed(), c.wallSeconds, frameCost + 0.02);
    EXPECT_NEAR(physics.steps, 600, 1) << "physics keeps its fixed step";
    EXPECT_FLOAT_EQ(physics.longest, 1.0f / 60.0f);
    // The loading screen's second reaches the lobby after a second of the player's time, except
    // where frames are fixed and the machine is slow.
    ASSERT_TRUE(lobbyAt);
    EXPECT_NEAR(*lobbyAt, c.wallSeconds / 10.0, frameCost + 0.02);
  }
}

TEST(FrameLoopTest, AWindowsGameSecondsStandStillWhileTimeIsStopped) {
  testsupport::TempDir data;
  auto game = apptest::ComposeGame(apptest::RealAssetsConfig(data.Path()));
  ASSERT_TRUE(game);
  engine::Scene& scene = game->GetScene();
  SteppedWallClock clock{Millis(20)};
  FrameLoop loop(scene, FrameTiming::Measured, clock);
  // A hidden game (time scale 0) for the first 3 wall seconds: the limit counts game time only.
  const uint64_t frames = loop.Run({std::nullopt, 2.0}, [&] {
    scene.GetClock().SetTimeScale(clock.Elapsed() < 3.0 ? 0.0f : 1.0f);
    clock.Work();
    return true;
  });
  EXPECT_NEAR(scene.Time().time, 2.0, 1e-4);
  EXPECT_NEAR(clock.Elapsed(), 5.0, 0.1);
  EXPECT_NEAR(scene.Time().unscaledTime, 5.0, 0.1);
  EXPECT_GT(frames, 200u);
}

}  // namespace
}  // namespace app
