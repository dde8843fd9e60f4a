// The page's frame clock: the game runs at one speed whatever the display's refresh rate, a
// stall is clamped, and a restart (a page shown again) counts none of the time in between.
#include "app/web/FrameClock.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace app {
namespace {

struct Refresh {
  const char* name;
  double hertz;
};

class FrameClockRefreshTest : public ::testing::TestWithParam<Refresh> {};

// Two seconds of frames at the display's rate, with the timestamps' own sub-millisecond jitter,
// add up to two seconds of game time.
TEST_P(FrameClockRefreshTest, TwoSecondsOfFramesAreTwoSecondsOfGameTime) {
  FrameClock clock;
  const double interval = 1000.0 / GetParam().hertz;
  const double start = 123456.789;
  const int frames = static_cast<int>(std::lround(2 * GetParam().hertz));
  double total = clock.Next(start);
  for (int i = 1; i <= frames; ++i)
    total += clock.Next(start + i * interval + (i % 3 == 0 ? 0.3 : -0.2) * (i < frames));
  EXPECT_NEAR(total, 2.0, 1e-4) << GetParam().name;
}

INSTANTIATE_TEST_SUITE_P(Displays, FrameClockRefreshTest,
                         ::testing::Values(Refresh{"60 Hz", 60}, Refresh{"90 Hz", 90},
                                           Refresh{"120 Hz", 120}, Refresh{"144 Hz", 144}),
                         [](const auto& info) { return std::to_string(int(info.param.hertz)); });

TEST(FrameClockTest, StallsAreClampedAndBadTimestampsLastNothing) {
  struct Case {
    const char* what;
    double timestamp;  // after a first frame at 1000 ms
    float seconds;
  };
  constexpr double kNan = std::numeric_limits<double>::quiet_NaN();
  const Case cases[] = {
      {"a frame of a 60 Hz display", 1000 + 1000.0 / 60, 1.0f / 60},
      {"a five-second stall", 6000, engine::Clock::kMaxFrameTime},
      {"the same timestamp again", 1000, 0},
      {"a timestamp that went backwards", 900, 0},
      {"not a number", kNan, 0},
      {"infinity", std::numeric_limits<double>::infinity(), 0},
  };
  for (const Case& c : cases) {
    FrameClock clock;
    EXPECT_EQ(clock.Next(1000), 0) << c.what;
    EXPECT_NEAR(clock.Next(c.timestamp), c.seconds, 1e-6) << c.what;
  }
}

TEST(FrameClockTest, TheTimeBeforeARestartIsNoGameTime) {
  FrameClock clock;
  clock.Next(1000);
  EXPECT_NEAR(clock.Next(1016), 0.016, 1e-6);
  clock.Restart();  // hidden at 1016, shown again a minute later
  EXPECT_EQ(clock.Next(61016), 0);
  EXPECT_NEAR(clock.Next(61032), 0.016, 1e-6);
}

}  // namespace
}  // namespace app
