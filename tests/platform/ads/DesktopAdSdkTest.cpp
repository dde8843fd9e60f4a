/*
 * Drives the desktop ad SDK on simulated time and checks what it reports, when, and in what order.
 * The fixture turns handler calls, ad events and error messages into entries in three vectors,
 * which the tests compare with expected lists. Loads, failed shows and closes are heard in a later
 * Update and not inside the call that caused them, so a test makes a request, steps time and then
 * reads the record. The last tests check key and ad unit forms and the JSON settings reader
 * without an SDK.
 */
#include "platform/ads/DesktopAdSdk.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "../../support/TempDir.h"
#include "engine/core/Random.h"
#include "platform/ads/DesktopAdSettings.h"

namespace platform {
namespace {

constexpr double kFrame = 1.0 / 60.0;
// The key has the 86 characters the form check wants, and the ad units below have 16 lower-case
// hexadecimal digits. The units differ so that a recorded line shows which one it belongs to.
const std::string kKey(86, 'k');
const std::string kInterstitial = "0123456789abcdef";
const std::string kRewarded = "fedcba9876543210";
const std::string kBanner = "00112233445566aa";

// An SDK with every handler recording what it hears, in order, as "<kind> <unit> [code]".
class AdSdkFixture : public ::testing::Test {
 protected:
  // Replaces any earlier SDK, so a test can call this in a loop. The record vectors and random_
  // belong to the fixture and carry over from one SDK to the next; clear or reseed them where a
  // count or a sequence must start afresh.
  void Make(DesktopAdSdkConfig config) {
    sdk_ = std::make_unique<DesktopAdSdk>(std::move(config), random_);
    sdk_->SetErrorSink([this](const std::string& message) { errors_.push_back(message); });
    sdk_->SetEventListener([this](const AdEvent& e) {
      events_.push_back(std::string(ToString(e.format)) + " " + std::string(ToString(e.action)));
    });
    sdk_->AddInitializedHandler(
        [this](const AdSdkConfiguration&) { heard_.push_back("initialized"); });
    // Builds a handler for one kind of notification. The inner lambda copies kind because the
    // parameter is gone by the time the handler runs.
    auto unit = [this](std::string kind) {
      return [this, kind](const std::string& id) { heard_.push_back(kind + " " + id); };
    };
    auto error = [this](std::string kind) {
      return [this, kind](const std::string& id, int code) {
        heard_.push_back(kind + " " + id + " " + std::to_string(code));
      };
    };
    sdk_->AddInterstitialLoadedHandler(unit("is-loaded"));
    sdk_->AddInterstitialLoadFailedHandler(error("is-load-failed"));
    sdk_->AddInterstitialDisplayFailedHandler(error("is-display-failed"));
    sdk_->AddInterstitialHiddenHandler(unit("is-hidden"));
    sdk_->AddRewardedLoadedHandler(unit("rv-loaded"));
    sdk_->AddRewardedHiddenHandler(unit("rv-hidden"));
    sdk_->AddRewardedLoadFailedHandler(error("rv-load-failed"));
    sdk_->AddRewardedDisplayFailedHandler(error("rv-display-failed"));
    sdk_->AddRewardedReceivedRewardHandler([this](const std::string& id, const AdReward& reward) {
      heard_.push_back("rv-reward " + id + " " + reward.label + " " +
                       std::to_string(reward.amount));
    });
  }
  // A started SDK with nothing heard yet.
  void MakeReady(DesktopAdSdkConfig config) {
    // Overrides whatever delay the caller set, so that the single Update below is enough to finish
    // starting.
    config.initDelay = 0;
    Make(std::move(config));
    sdk_->SetSdkKey(kKey);
    sdk_->Initialize();
    sdk_->Update(kFrame);
    // ASSERT_TRUE needs a function returning void, and a failure here leaves this helper without
    // ending the test that called it.
    ASSERT_TRUE(sdk_->IsInitialized());
    // Drops the "initialized" entry so that tests can compare whole lists. errors_ is left alone,
    // so a message raised during startup would still count.
    heard_.clear();
    events_.clear();
  }
  // Checks the condition before each update, so the result is 0 if it already holds. When the
  // condition never holds, the loop stops at the limit instead of hanging; passing a condition
  // that is always false with a limit of 120 is how tests let two seconds go by.
  int FramesUntil(const std::function<bool()>& done, int limit = 10000) {
    int frames = 0;
    while (!done() && frames < limit) {
      sdk_->Update(kFrame);
      ++frames;
    }
    return frames;
  }
  // With these three times at zero, one Update is enough for a load to arrive or a self-closing
  // advert to end. Fields not set here, such as initDelay and fillRate, keep their defaults.
  static DesktopAdSdkConfig Instant() {
    DesktopAdSdkConfig config;
    config.loadLatency = 0;
    config.countdown = 0;
    config.closeAfter = 0;
    return config;
  }

  // Declared before sdk_ and so destroyed after it, since the SDK is constructed with it.
  engine::Random random_{7};
  std::unique_ptr<DesktopAdSdk> sdk_;
  std::vector<std::string> heard_;
  std::vector<std::string> events_;
  std::vector<std::string> errors_;
};

TEST_F(AdSdkFixture, InitialisesOnceAfterItsDelayAndOnlyWithAKeyOfTheRightForm) {
  DesktopAdSdkConfig config;
  config.initDelay = 0.5;
  Make(config);
  sdk_->SetSdkKey(kKey);
  sdk_->Update(10);  // time before Initialize does not count
  sdk_->Initialize();
  // The 0.5 delay at 60 updates a second gives 30. Had the ten seconds before Initialize counted,
  // the first update would have been enough.
  EXPECT_EQ(FramesUntil([&] { return sdk_->IsInitialized(); }), 30);
  EXPECT_EQ(heard_, (std::vector<std::string>{"initialized"}));
  sdk_->AddInitializedHandler([this](const AdSdkConfiguration&) { heard_.push_back("late"); });
  sdk_->Update(kFrame);
  EXPECT_EQ(heard_.size(), 1u) << "the notification comes once";

  // The first key is one character short; the second has the right length but ends in a character
  // that is not accepted.
  for (const std::string& bad : {std::string(85, 'k'), std::string(85, 'k') + "!", std::string()}) {
    // Messages from the previous key would otherwise be added to this one's count.
    errors_.clear();
    Make(DesktopAdSdkConfig{});
    sdk_->SetSdkKey(bad);
    sdk_->Initialize();
    // The repeated call checks that a rejected key is not reported a second time.
    sdk_->Initialize();
    FramesUntil([] { return false; }, 120);
    EXPECT_FALSE(sdk_->IsInitialized()) << bad;
    EXPECT_EQ(errors_.size(), 1u) << "one message for a bad key";
  }
}

TEST_F(AdSdkFixture, RequestsWhileStartingAreCarriedOutOnceReady) {
  DesktopAdSdkConfig config = Instant();
  config.initDelay = 0.5;
  Make(config);
  sdk_->SetSdkKey(kKey);
  // A load asked for before Initialize is not kept for later: it fails with -1, and that failure
  // is heard in the next Update.
  sdk_->LoadInterstitial(kInterstitial);  // before Initialize: refused
  sdk_->Update(kFrame);
  EXPECT_EQ(heard_, (std::vector<std::string>{"is-load-failed 0123456789abcdef -1"}));
  heard_.clear();

  sdk_->Initialize();
  // While starting, requests are treated differently. Loads and banner calls are held until the
  // SDK is ready, and the three equal loads become one. A show is not held: it fails with -1 in
  // the next Update, because no advert can be ready yet.
  for (int i = 0; i < 3; ++i) sdk_->LoadInterstitial(kInterstitial);  // asked on every state
  sdk_->CreateBanner(kBanner, BannerPosition::BottomCenter);
  sdk_->ShowBanner(kBanner);
  sdk_->ShowRewardedAd(kRewarded);
  EXPECT_TRUE(heard_.empty()) << "never inside the call";
  sdk_->Update(kFrame);
  EXPECT_EQ(heard_, (std::vector<std::string>{"rv-display-failed fedcba9876543210 -1"}))
      << "nothing is ready to show while starting";
  EXPECT_FALSE(sdk_->Banner().created);
  EXPECT_FALSE(sdk_->IsInterstitialReady(kInterstitial));

  FramesUntil([&] { return sdk_->IsInitialized(); });
  EXPECT_TRUE(sdk_->Banner().shown) << "the banner requested while starting is up";
  // The loop above stops at the update that finishes starting. The held load may need one more to
  // deliver its outcome, even with no latency.
  sdk_->Update(kFrame);
  EXPECT_EQ(heard_, (std::vector<std::string>{"rv-display-failed fedcba9876543210 -1",
                                              "initialized", "is-loaded 0123456789abcdef"}))
      << "one load for the three requests, heard after the initialised notification";
  EXPECT_TRUE(sdk_->IsInterstitialReady(kInterstitial));
}

TEST_F(AdSdkFixture, ALoadArrivesAfterItsLatencyAndDuplicatesAreIgnored) {
  DesktopAdSdkConfig config;
  config.loadLatency = 1.0;
  MakeReady(config);
  sdk_->LoadInterstitial(kInterstitial);
  sdk_->LoadInterstitial(kInterstitial);
  // The latency of 1.0 gives 60 updates. The second request neither restarts the wait nor brings a
  // second notification.
  EXPECT_EQ(FramesUntil([&] { return sdk_->IsInterstitialReady(kInterstitial); }), 60);
  EXPECT_FALSE(sdk_->IsRewardedAdReady(kInterstitial)) << "kinds are kept apart";
  sdk_->LoadInterstitial(kInterstitial);  // already loaded
  // Two seconds is twice the latency, long enough for a wrongly accepted duplicate to show up in
  // heard_.
  FramesUntil([] { return false; }, 120);
  EXPECT_EQ(heard_, (std::vector<std::string>{"is-loaded 0123456789abcdef"}));
}

TEST_F(AdSdkFixture, FillRateDecidesLoadsAndTheSameSeedGivesTheSameOutcomes) {
  // Runs 40 loads on a fresh SDK and writes one character for each: F when filled, a dash when
  // not. Seeding comes before MakeReady, so that anything drawn from then on repeats for the same
  // seed.
  auto outcomes = [this](double fillRate, uint64_t seed) {
    random_.Seed(seed);
    DesktopAdSdkConfig config = Instant();
    config.fillRate = fillRate;
    MakeReady(config);
    std::string result;
    for (int i = 0; i < 40; ++i) {
      sdk_->LoadRewardedAd(kRewarded);
      sdk_->Update(kFrame);
      const bool ready = sdk_->IsRewardedAdReady(kRewarded);
      result += ready ? 'F' : '-';
      // A filled advert must be shown before the next round, since a load for a unit that is
      // already loaded is ignored and would draw no new outcome.
      if (ready) {
        sdk_->ShowRewardedAd(kRewarded);  // uses it up; the advert closes at once
        sdk_->Update(kFrame);
      }
    }
    return result;
  };
  EXPECT_EQ(outcomes(1.0, 1), std::string(40, 'F'));
  EXPECT_EQ(outcomes(0.0, 1), std::string(40, '-'));
  // heard_ holds just the run at fill rate 0.0 here, because MakeReady clears it at the start of
  // each run. Keep this check before the next call to outcomes.
  EXPECT_NE(std::count(heard_.begin(), heard_.end(), "rv-load-failed fedcba9876543210 204"), 0);
  const std::string half = outcomes(0.5, 42);
  EXPECT_EQ(outcomes(0.5, 42), half);
  // Both characters must occur; otherwise the equality above could hold for a rate that was
  // ignored, with loads that always fill or never do.
  EXPECT_NE(half.find('F'), std::string::npos);
  EXPECT_NE(half.find('-'), std::string::npos);
}

TEST_F(AdSdkFixture, AWindowedAdvertCountsDownThenOffersClose) {
  DesktopAdSdkConfig config = Instant();
  // The advert now stays up until PressClose succeeds, as it would for a player at a window.
  config.closeAutomatically = false;
  config.countdown = 5.0;
  config.houseAds = {{"a.png", ""}, {"", "b.mp4"}};
  MakeReady(config);
  sdk_->LoadInterstitial(kInterstitial);
  sdk_->Update(kFrame);
  sdk_->ShowInterstitial(kInterstitial);
  ASSERT_TRUE(sdk_->Overlay());
  EXPECT_EQ(sdk_->Overlay()->format, AdFormat::Interstitial);
  EXPECT_EQ(sdk_->Overlay()->creative.picture, "a.png");
  EXPECT_FALSE(sdk_->IsInterstitialReady(kInterstitial)) << "an advert is shown once";
  EXPECT_EQ(events_.back(), "interstitial shown");

  // 120 updates are two seconds, so 3.0 of the 5.0 countdown is left. The tolerance allows for
  // rounding in the repeated sums of one sixtieth.
  for (int i = 0; i < 120; ++i) sdk_->Update(kFrame);
  EXPECT_NEAR(sdk_->Overlay()->countdownLeft, 3.0, 1e-6);
  EXPECT_FALSE(sdk_->Overlay()->closeAvailable);
  // A press during the countdown is refused and leaves the advert up.
  EXPECT_FALSE(sdk_->PressClose());
  // The remaining 3.0 seconds take 180 updates.
  EXPECT_EQ(FramesUntil([&] { return sdk_->Overlay()->closeAvailable; }), 180);
  EXPECT_EQ(sdk_->Overlay()->countdownLeft, 0);
  FramesUntil([] { return false; }, 600);
  ASSERT_TRUE(sdk_->Overlay()) << "a window's advert waits for the player";
  EXPECT_TRUE(sdk_->PressClose());
  EXPECT_FALSE(sdk_->Overlay());
  // PressClose takes the overlay down inside the call, but the hidden notification waits for the
  // next Update, so the list still holds the load alone.
  EXPECT_EQ(heard_, (std::vector<std::string>{"is-loaded 0123456789abcdef"}));
  sdk_->Update(kFrame);
  EXPECT_EQ(heard_.back(), "is-hidden 0123456789abcdef");

  // The next advert shows the next house advert.
  sdk_->LoadInterstitial(kInterstitial);
  sdk_->Update(kFrame);
  sdk_->ShowInterstitial(kInterstitial);
  // House ads are taken in order: the first show used the picture a.png, so this one uses the
  // second entry, which has just a clip.
  EXPECT_EQ(sdk_->Overlay()->creative.clip, "b.mp4");
}

TEST_F(AdSdkFixture, HeadlessRewardedVideoReportsItsRewardThenClosesByItself) {
  DesktopAdSdkConfig config = Instant();
  config.countdown = 5.0;
  // The close time is shorter than the countdown on purpose. The advert ends after 3.0 seconds, or
  // 180 updates, without waiting for the 5.0 countdown, and the reward is still given, ahead of
  // the hidden notification.
  config.closeAfter = 3.0;
  config.reward = {"stage_skip", 1};
  MakeReady(config);
  sdk_->LoadRewardedAd(kRewarded);
  sdk_->Update(kFrame);
  heard_.clear();
  sdk_->ShowRewardedAd(kRewarded);
  EXPECT_EQ(FramesUntil([&] { return !sdk_->Overlay(); }), 180);
  EXPECT_EQ(heard_, (std::vector<std::string>{"rv-reward fedcba9876543210 stage_skip 1",
                                              "rv-hidden fedcba9876543210"}));
}

// Runs a table of reasons for a show to fail, each on a new SDK, and checks the code reported: -3
// when nothing is loaded, -5 when the display itself fails and -4 when another advert is up.
TEST_F(AdSdkFixture, ShowsThatCannotDisplayFailWithTheirCode) {
  struct Case {
    const char* what;
    double displayFailureRate;
    bool load;
    bool alreadyShowing;
    std::string expected;
  };
  const Case cases[] = {
      {"not loaded", 0.0, false, false, "is-display-failed 0123456789abcdef -3"},
      {"display failure", 1.0, true, false, "is-display-failed 0123456789abcdef -5"},
      {"another advert up", 0.0, true, true, "is-display-failed 0123456789abcdef -4"},
  };
  for (const Case& c : cases) {
    DesktopAdSdkConfig config = Instant();
    // Keeps the rewarded advert of the last case on screen; with zero times it would otherwise
    // close in the next Update, before the interstitial is tried.
    config.closeAutomatically = false;
    config.displayFailureRate = c.displayFailureRate;
    MakeReady(config);
    if (c.alreadyShowing) {
      sdk_->LoadRewardedAd(kRewarded);
      sdk_->Update(kFrame);
      sdk_->ShowRewardedAd(kRewarded);
    }
    if (c.load) sdk_->LoadInterstitial(kInterstitial);
    sdk_->Update(kFrame);
    heard_.clear();
    sdk_->ShowInterstitial(kInterstitial);
    sdk_->Update(kFrame);
    ASSERT_FALSE(heard_.empty()) << c.what;
    EXPECT_EQ(heard_.back(), c.expected) << c.what;
    // An overlay remains just in the last case, and it is the rewarded advert that was there
    // before the failed show.
    EXPECT_EQ(sdk_->Overlay().has_value(), c.alreadyShowing) << c.what;
    if (c.displayFailureRate > 0) {
      EXPECT_FALSE(sdk_->IsInterstitialReady(kInterstitial)) << "a failed show uses the advert up";
    }
  }
}

// With a fill rate of 0 every load fails, and the handler asks again from inside the failure. Five
// updates must give five failures: a request served within the same Update would loop without end,
// and a lost one would stop the count at 1.
TEST_F(AdSdkFixture, HandlersMayRequestAgainFromInsideANotification) {
  DesktopAdSdkConfig config = Instant();
  config.fillRate = 0;
  MakeReady(config);
  int failures = 0;
  sdk_->AddInterstitialLoadFailedHandler([&](const std::string& id, int) {
    ++failures;
    sdk_->LoadInterstitial(id);
  });
  sdk_->LoadInterstitial(kInterstitial);
  for (int i = 0; i < 5; ++i) sdk_->Update(kFrame);
  EXPECT_EQ(failures, 5) << "one outcome per update: a handler's request waits for the next";
}

TEST_F(AdSdkFixture, BadAdUnitsFailWithOneMessage) {
  MakeReady(Instant());
  for (int i = 0; i < 3; ++i) sdk_->LoadInterstitial("popfield-desktop-interstitial");
  // Upper-case digits make this unit malformed, so no banner is created. Together with the three
  // loads that is four bad requests, yet errors_ ends with one message, while each load still gets
  // its own -2 failure.
  sdk_->CreateBanner("ABCDEF0123456789", BannerPosition::BottomCenter);
  sdk_->Update(kFrame);
  EXPECT_EQ(
      std::count(heard_.begin(), heard_.end(), "is-load-failed popfield-desktop-interstitial -2"),
      3);
  EXPECT_EQ(errors_.size(), 1u);
  EXPECT_FALSE(sdk_->Banner().created);
}

TEST_F(AdSdkFixture, TheBannerStripIsCreatedShownAndHiddenAtTheBottomCentre) {
  DesktopAdSdkConfig config = Instant();
  config.bannerWidth = 300;
  config.bannerHeight = 40;
  MakeReady(config);
  // Showing a banner that does not exist is ignored and not remembered: creating it afterwards
  // leaves it hidden, and events_ has no entry for this call. Once the SDK is ready, banner calls
  // take effect at once, so this test needs no Update of its own.
  sdk_->ShowBanner(kBanner);
  EXPECT_FALSE(sdk_->Banner().shown) << "not created yet";
  sdk_->CreateBanner(kBanner, BannerPosition::BottomCenter);
  EXPECT_TRUE(sdk_->Banner().created);
  EXPECT_FALSE(sdk_->Banner().shown);
  sdk_->ShowBanner(kBanner);
  EXPECT_TRUE(sdk_->Banner().shown);
  EXPECT_EQ(sdk_->Banner().position, BannerPosition::BottomCenter);
  EXPECT_EQ(sdk_->Banner().width, 300);
  EXPECT_EQ(sdk_->Banner().height, 40);
  sdk_->HideBanner(kBanner);
  EXPECT_FALSE(sdk_->Banner().shown);
  EXPECT_EQ(events_, (std::vector<std::string>{"banner created", "banner shown", "banner hidden"}));
}

TEST(AdIdentifiersTest, FormsOfKeyAndAdUnits) {
  // The parts add up to 43 + 40 + 3 = 86 characters and cover '-' and '_'. The next line has the
  // same length but uses '+', which is not accepted.
  EXPECT_TRUE(IsWellFormedSdkKey(std::string(43, 'a') + std::string(40, '-') + "_Z9"));
  EXPECT_FALSE(IsWellFormedSdkKey(std::string(86, '+')));
  EXPECT_TRUE(IsWellFormedAdUnitId("d91540b392bd28d3"));
  // In turn: upper case, 15 digits, 17 digits, and a letter outside the hexadecimal range.
  for (const char* bad :
       {"D91540B392BD28D3", "d91540b392bd28d", "d91540b392bd28d3a", "g91540b392bd28d3"})
    EXPECT_FALSE(IsWellFormedAdUnitId(bad)) << bad;
  // The banner unit alone is malformed, so the message must name that field.
  AdIdentifiers ids{kKey, kInterstitial, kRewarded, "popfield-desktop-banner"};
  EXPECT_EQ(CheckAdIdentifiers(ids), "bannerAdUnitId: expected 16 lower-case hexadecimal digits");
  ids.bannerAdUnitId = kBanner;
  EXPECT_EQ(CheckAdIdentifiers(ids), "");
}

TEST(DesktopAdSettingsTest, ReadsTheStandInFileAndResolvesItsPaths) {
  testsupport::TempDir dir;
  // Writes the text to a file, loads it over a config whose countdown is 9, and returns the error
  // message with the config. The temporary stream closes at the end of its statement, so the text
  // is on disk before it is read. The preset 9 reveals whether a failed load touched the config.
  auto write = [&](const std::string& text) {
    std::ofstream(dir / "ads.json") << text;
    DesktopAdSdkConfig config;
    config.countdown = 9;
    auto result = LoadDesktopAdSettings(dir / "ads.json", config);
    return std::make_pair(result.Ok() ? std::string() : result.Error().message, config);
  };
  auto [error, config] = write(R"({"countdown": 4, "reward": {"label": "skip", "amount": 2},
      "banner": {"width": 300, "height": 48},
      "houseAds": [{"picture": "videos/a.png"}, {"clip": "videos/b.mp4", "picture": "videos/b.png"}]})");
  EXPECT_EQ(error, "");
  EXPECT_EQ(config.countdown, 4);
  EXPECT_EQ(config.reward.label, "skip");
  EXPECT_EQ(config.reward.amount, 2);
  EXPECT_EQ(config.bannerWidth, 300);
  ASSERT_EQ(config.houseAds.size(), 2u);
  // Relative creative paths are resolved against the folder of the settings file, not the working
  // directory.
  EXPECT_EQ(config.houseAds[0].picture, (dir / "videos/a.png").string());
  EXPECT_EQ(config.houseAds[1].clip, (dir / "videos/b.mp4").string());

  // Each text is paired with a part its message must contain: the faulty field, or "line" for
  // broken JSON. The cases are a path leaving the folder, an absolute path, an entry with no
  // creative, a negative time, a misspelt key and a text cut short.
  const std::pair<const char*, const char*> bad[] = {
      {R"({"houseAds": [{"picture": "../secret.png"}]})", "houseAds[0].picture"},
      {R"({"houseAds": [{"picture": "/etc/passwd"}]})", "houseAds[0].picture"},
      {R"({"houseAds": [{}]})", "houseAds[0].picture"},
      {R"({"countdown": -1})", "countdown"},
      {R"({"countdwn": 1})", "countdwn"},
      {R"({"countdown": )", "line"},
  };
  for (const auto& [text, named] : bad) {
    auto [message, unchanged] = write(text);
    EXPECT_NE(message.find(named), std::string::npos) << text << " -> " << message;
    EXPECT_EQ(unchanged.countdown, 9) << "a bad file changes nothing";
  }
}

TEST(DesktopAdSettingsTest, TheProjectsFileLoadsAndItsCreativesExist) {
  DesktopAdSdkConfig config;
  const std::filesystem::path file =
      std::filesystem::path(POPFIELD_TEST_DATA_DIR) / "../../assets/ad_stand_in.json";
  auto result = LoadDesktopAdSettings(file, config);
  ASSERT_TRUE(result.Ok()) << result.Error().message;
  // Without this an empty list would let the loop below pass without checking a single creative.
  ASSERT_FALSE(config.houseAds.empty());
  for (const HouseAd& ad : config.houseAds) {
    EXPECT_TRUE(ad.picture.empty() || std::filesystem::exists(ad.picture)) << ad.picture;
    EXPECT_TRUE(ad.clip.empty() || std::filesystem::exists(ad.clip)) << ad.clip;
  }
}

}  // namespace
}  // namespace platform
