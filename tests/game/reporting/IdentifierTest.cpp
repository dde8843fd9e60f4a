/*
 * Checks the two identifiers a report is built from: the custom user id, made once from the device
 * id and the clock and then read back from the preferences, and the advertising id with its
 * tracking permission, which comes later as an answer. Runs on one device share stored values, so
 * restarts and a cleared store can be imitated.
 */
#include "game/reporting/Identifier.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "engine/crypto/Digest.h"
#include "game/reporting/ReportingHarness.h"

namespace {

using namespace reportingtest;

class IdentifierTest : public testing::Test {
 protected:
  Device device_;
  LogCapture log_;
};

TEST_F(IdentifierTest, CustomUserIsStableAcrossRunsAndNewAfterTheStoreIsCleared) {
  const auto firstStart = Utc(2024, 3, 5, 8, 30, 15);
  device_.clock.Set(firstStart);
  std::string first;
  {
    AppRun run(device_, {});
    first = Tavilo::EveryDay::CustomUserID(run.scene);
    EXPECT_EQ(first, engine::Md5Hex(kDeviceId + std::to_string(EpochSeconds(firstStart))));
    EXPECT_THAT(first, testing::MatchesRegex("[0-9a-f]{32}"));
    EXPECT_EQ(run.prefs.GetString(Tavilo::Identifier::Idcu), first);
    // The time is part of the hash, so an id computed anew instead of read back would differ here.
    device_.clock.Advance(std::chrono::seconds(5));
    EXPECT_EQ(run.Ids().CustomUser(), first);
  }
  device_.clock.Set(Utc(2024, 4, 1));
  {
    AppRun run(device_, {});
    EXPECT_EQ(Tavilo::EveryDay::CustomUserID(run.scene), first);
    // The next start has to make a new id. Its later clock time gives a different hash for the
    // same device.
    run.prefs.DeleteAll();
  }
  const auto afterClear = Utc(2024, 4, 2, 10, 0, 7);
  device_.clock.Set(afterClear);
  AppRun run(device_, {});
  const std::string fresh = Tavilo::EveryDay::CustomUserID(run.scene);
  EXPECT_NE(fresh, first);
  EXPECT_EQ(fresh, engine::Md5Hex(kDeviceId + std::to_string(EpochSeconds(afterClear))));
}

TEST_F(IdentifierTest, TheAdvertisingAnswerStoresTheTrackingPermission) {
  struct Case {
    bool offered;
    std::string id;
    bool tracking;
  };
  for (const Case& c :
       {Case{false, "", false}, Case{true, "ad-1", true}, Case{true, "ad-2", false}}) {
    SCOPED_TRACE(c.id);
    Device device;
    RunOptions options;
    options.advertisingOffered = c.offered;
    AppRun run(device, options);
    int ready = 0;
    // Added before the first step, so even the immediate answer of a device that offers no
    // advertising id is counted.
    run.Ids().onIdentifierReady.Add([&] { ++ready; });
    EXPECT_TRUE(run.Ids().TrackingEnabled()) << "allowed while nothing is stored";
    run.Step();
    if (c.offered) {
      EXPECT_FALSE(run.Ids().IsIdentifierReady());
      run.advertising.Answer(c.id, c.tracking);
    }
    EXPECT_TRUE(run.Ids().IsIdentifierReady());
    EXPECT_EQ(ready, 1);
    EXPECT_EQ(run.Ids().ForAdvertising(), c.id);
    EXPECT_EQ(run.Ids().TrackingEnabled(), c.tracking);
    // With -1 as the default, a refusal stored as 0 is told apart from nothing stored.
    EXPECT_EQ(run.prefs.GetInt(Tavilo::Identifier::trackingEnabled, -1), c.tracking ? 1 : 0);
    EXPECT_EQ(run.Ids().ForVendor(), kDeviceId);
  }
}

}  // namespace
