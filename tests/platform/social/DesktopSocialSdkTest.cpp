/*
 * Drives the desktop social SDK by hand through its Update calls and checks when its answers
 * arrive. Time passes only through Update, so no test sleeps. Completions of Init and answers
 * about the deferred app link are queued by the request and delivered by a later Update.
 */
#include "platform/social/DesktopSocialSdk.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace {

using platform::AppLinkResult;
using platform::DesktopSocialSdk;

TEST(DesktopSocialSdkTest, InitialisesAfterItsDelayOfUpdatedTime) {
  DesktopSocialSdk sdk({2.5, ""});
  int completions = 0;
  sdk.Update(10);  // time before Init does not count
  sdk.Init([&] { ++completions; });
  int frames = 0;
  // 24 frames of 0.1 s give about 2.4 and the 25th reaches 2.5, since 0.1f lies slightly above
  // 0.1. The limit of 100 ends the loop if initialisation never comes.
  while (!sdk.IsInitialized() && frames < 100) {
    sdk.Update(0.1f);  // frame times as the frame loop hands them over
    ++frames;
  }
  EXPECT_EQ(frames, 25);
  EXPECT_EQ(completions, 1);
  sdk.Update(0.1f);
  EXPECT_EQ(completions, 1);

  // A late Init still hears of the completion, at the next update.
  sdk.Init([&] { ++completions; });
  EXPECT_EQ(completions, 1);
  // No time has to pass for a waiting completion to be delivered.
  sdk.Update(0);
  EXPECT_EQ(completions, 2);
}

TEST(DesktopSocialSdkTest, NeverInitialisesWithoutInit) {
  DesktopSocialSdk sdk({0, ""});
  sdk.Update(100);
  EXPECT_FALSE(sdk.IsInitialized());
}

TEST(DesktopSocialSdkTest, BadDelaysInitialiseAtOnce) {
  // Infinity could never be reached by adding up frame times, and comparisons with NaN are false,
  // so such delays have to be treated as zero.
  for (double delay : {-1.0, std::nan(""), std::numeric_limits<double>::infinity()}) {
    DesktopSocialSdk sdk({delay, ""});
    // An empty callback is allowed.
    sdk.Init({});
    sdk.Update(0);
    EXPECT_TRUE(sdk.IsInitialized()) << delay;
  }
}

TEST(DesktopSocialSdkTest, AnswersTheDeferredAppLinkAtTheNextUpdate) {
  struct Case {
    std::string configured;
    bool initialise;
    std::optional<std::string> target;
    bool error;
  };
  // A link that is not configured is a normal answer without a target. Asking before
  // initialisation is an error, and the configured link is then withheld.
  const std::vector<Case> cases = {
      {"https://example.com/promo?x=1", true, "https://example.com/promo?x=1", false},
      {"", true, std::nullopt, false},
      {"https://example.com/promo", false, std::nullopt, true},
  };
  for (const Case& c : cases) {
    DesktopSocialSdk sdk({0, c.configured});
    if (c.initialise) {
      sdk.Init({});
      sdk.Update(0);
    }
    std::vector<AppLinkResult> answers;
    sdk.FetchDeferredAppLinkData([&](const AppLinkResult& result) { answers.push_back(result); });
    EXPECT_TRUE(answers.empty()) << "never inside the request";
    sdk.Update(0);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].targetUrl, c.target);
    EXPECT_EQ(!answers[0].error.empty(), c.error);
    // A further update must not repeat the answer.
    sdk.Update(0);
    EXPECT_EQ(answers.size(), 1u);
  }
}

}  // namespace
