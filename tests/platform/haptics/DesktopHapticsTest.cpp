/*
 * Checks that the desktop haptics class records requests instead of relying on a device. A request
 * gets an outcome, is added to a bounded list and to a running total, and is then passed to the
 * observer if one is set.
 */
#include "platform/haptics/DesktopHaptics.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace platform {
namespace {

TEST(DesktopHapticsTest, NamesEveryTypeAsTheTraceWritesIt) {
  const std::pair<HapticType, const char*> names[] = {
      {HapticType::Selection, "Selection"},     {HapticType::Success, "Success"},
      {HapticType::Warning, "Warning"},         {HapticType::Failure, "Failure"},
      {HapticType::LightImpact, "LightImpact"}, {HapticType::MediumImpact, "MediumImpact"},
      {HapticType::HeavyImpact, "HeavyImpact"},
  };
  for (const auto& [type, name] : names) EXPECT_EQ(ToString(type), name);
}

TEST(DesktopHapticsTest, ShowsEveryRequestToTheObserverAfterRecordingIt) {
  DesktopHaptics haptics;
  std::vector<std::string> seen;
  haptics.SetObserver([&](const HapticRequest& request) {
    // The newest record must already be this request, so an observer can read Requests() and find
    // it there.
    EXPECT_EQ(haptics.Requests().back().kind, request.kind);
    seen.emplace_back(request.kind);
  });
  // The two plain vibrations are told apart by kind: the one made through Vibrator() is recorded
  // as "Default", the direct one as "Vibrate".
  haptics.Vibrator().Vibrate();
  haptics.Vibrate();
  haptics.Play(HapticType::MediumImpact, false);
  haptics.PrepareEngine();  // not a request
  EXPECT_EQ(seen, (std::vector<std::string>{"Default", "Vibrate", "MediumImpact"}));
  // An empty function removes the observer. The next request is still recorded, which is why the
  // total is 4 while seen stays at 3.
  haptics.SetObserver({});
  haptics.Play(HapticType::Success, false);
  EXPECT_EQ(seen.size(), 3u);
  EXPECT_EQ(haptics.TotalRequests(), 4u);
}

TEST(DesktopHapticsTest, AMissingTypeFallsBackOnlyWhenAllowed) {
  DesktopHaptics haptics({.unsupportedTypes = {HapticType::HeavyImpact}});
  EXPECT_FALSE(haptics.Supports(HapticType::HeavyImpact));
  // The flag says whether a fallback is allowed. For the unsupported type, false gives Dropped and
  // true gives FellBack; a dropped request is recorded too. A supported type is played even with
  // false.
  haptics.Play(HapticType::HeavyImpact, false);
  haptics.Play(HapticType::HeavyImpact, true);
  haptics.Play(HapticType::Selection, false);
  ASSERT_EQ(haptics.Requests().size(), 3u);
  EXPECT_EQ(haptics.Requests()[0].outcome, HapticOutcome::Dropped);
  EXPECT_EQ(haptics.Requests()[1].outcome, HapticOutcome::FellBack);
  EXPECT_EQ(haptics.Requests()[2].outcome, HapticOutcome::Played);
}

TEST(DesktopHapticsTest, KeepsOnlyTheLatestRequestsButCountsThemAll) {
  DesktopHaptics haptics;
  // These calls pass the limit by five and the Play below makes it six. The list stays at
  // kMaxRecorded with the newest request at the back, while the total goes on counting.
  for (size_t i = 0; i < DesktopHaptics::kMaxRecorded + 5; ++i) haptics.Vibrate();
  haptics.Play(HapticType::Failure, false);
  EXPECT_EQ(haptics.Requests().size(), DesktopHaptics::kMaxRecorded);
  EXPECT_EQ(haptics.TotalRequests(), DesktopHaptics::kMaxRecorded + 6);
  EXPECT_EQ(haptics.Requests().back().kind, "Failure");
}

}  // namespace
}  // namespace platform
