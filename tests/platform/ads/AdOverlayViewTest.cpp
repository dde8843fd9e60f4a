// The advert's interface objects against the ad stand-in, in a headless scene with the real
// interface layer and touch input: the panel comes and goes with the advert, counts down, offers
// the close control and takes every touch; the banner strip follows the banner.
#include "platform/ads/AdOverlayView.h"

#include <gtest/gtest.h>

#include <glm/glm.hpp>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Object.h"
#include "engine/core/Random.h"
#include "engine/core/Scene.h"
#include "engine/input/TouchInput.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiSystem.h"
#include "engine/video/VideoPlayer.h"
#include "platform/ads/DesktopAdSdk.h"

namespace platform {
namespace {

constexpr float kFrame = 1.0f / 60.0f;
const std::string kKey(86, 'k');
const std::string kInterstitial = "0123456789abcdef";
const std::string kRewarded = "fedcba9876543210";
const std::string kBanner = "00112233445566aa";
const std::string kVideos = std::string(POPFIELD_TEST_DATA_DIR) + "/../../assets/videos/";

// Updates the SDK at the start of every frame, as the program's stand-in system does.
class SdkUpdate final : public engine::SceneSystem {
 public:
  // Holds a plain reference, so the SDK has to outlive the scene that owns this system.
  explicit SdkUpdate(DesktopAdSdk& sdk) : sdk_(sdk) {}
  // Unscaled time keeps the advert's countdown running whatever the scene's time scale is.
  void OnInput(engine::Scene& scene) override { sdk_.Update(scene.Time().unscaledDeltaTime); }

 private:
  DesktopAdSdk& sdk_;
};

// A scene laid out like the program's: the SDK's update, the view, then the interface layer and
// the touch input; under the advert a full-screen game button that counts its clicks.
class AdWorld {
 public:
  explicit AdWorld(DesktopAdSdkConfig config, glm::ivec2 screen = {540, 960}) {
    // These three settings replace whatever the caller chose. Without delays one frame is enough
    // to initialise or to load, and without automatic closing an advert stays up until a test
    // closes it.
    config.initDelay = 0;
    config.loadLatency = 0;
    config.closeAutomatically = false;
    sdk_ = std::make_unique<DesktopAdSdk>(std::move(config), random_);
    // Error messages are dropped, so a failed load shows itself only by the panel not appearing.
    sdk_->SetErrorSink([](const std::string&) {});
    // Both formats record the same word, so heard_ tells the order of notices but not which format
    // sent them.
    sdk_->AddInterstitialHiddenHandler([this](const std::string&) { heard_.push_back("hidden"); });
    sdk_->AddRewardedHiddenHandler([this](const std::string&) { heard_.push_back("hidden"); });
    sdk_->AddRewardedReceivedRewardHandler(
        [this](const std::string&, const AdReward&) { heard_.push_back("reward"); });
    scene_.AddSystem(std::make_unique<SdkUpdate>(*sdk_));
    // The scene owns the view, and view_ only points to it, valid for as long as the scene keeps
    // its systems.
    view_ = &scene_.AddSystem(std::make_unique<AdOverlayView>(scene_, *sdk_));
    engine::UiSystem::Of(scene_).SetScreenSize(screen);
    screen_ = glm::vec2(screen);

    engine::Object& game = scene_.CreateObject("Game");
    game.AddComponent<engine::Canvas>().settings.referenceResolution = {1080, 1920};
    engine::Object& play = scene_.CreateObject("Play", &game);
    auto& rect = play.AddComponent<engine::RectTransform>();
    // Anchors from 0 to 1 with no extra size stretch the button over the whole canvas, so a touch
    // the advert lets through anywhere on the screen is counted as a click.
    rect.anchor = {0, 0};
    rect.anchorMax = glm::vec2(1);
    rect.size = {0, 0};
    play.AddComponent<engine::Image>();
    play.AddComponent<engine::Button>().AddClickHandler([this] { ++gameClicks_; });

    engine::TouchInput::Of(scene_).OnFingerDown(
        [this](const engine::Finger& f) { downsOverInterface_.push_back(f.IsOverInterface()); });
    // The key has to be set before Initialize. The frame after it lets the SDK finish starting
    // before the first load.
    sdk_->SetSdkKey(kKey);
    sdk_->Initialize();
    Frames(1);
  }
  // The handlers registered above capture this, so a copy would leave them pointing at the other
  // object.
  AdWorld(const AdWorld&) = delete;
  AdWorld& operator=(const AdWorld&) = delete;

  static DesktopAdSdkConfig Config(double countdown = 2.0) {
    DesktopAdSdkConfig config;
    config.countdown = countdown;
    return config;
  }
  void Frames(int count) {
    for (int i = 0; i < count; ++i) scene_.Frame(kFrame);
  }
  // Adding 0.5 rounds to the nearest frame: 1.2 seconds are 72 frames, and plain truncation could
  // give 71 when the division lands just below.
  void Seconds(double seconds) { Frames(static_cast<int>(seconds / kFrame + 0.5)); }
  // Loads and shows one advert of the kind, and runs the frame that puts it up.
  void Show(AdFormat format) {
    // Loading and showing are separate steps with a frame between them, because an advert becomes
    // ready only in an SDK update. The last frame lets the view notice the advert.
    if (format == AdFormat::Rewarded) {
      sdk_->LoadRewardedAd(kRewarded);
      Frames(1);
      sdk_->ShowRewardedAd(kRewarded);
    } else {
      sdk_->LoadInterstitial(kInterstitial);
      Frames(1);
      sdk_->ShowInterstitial(kInterstitial);
    }
    Frames(1);
  }
  // Press and release fall in different frames at the same point, which makes a click. Each tap
  // therefore also moves the countdown on by two frames, about 0.03 seconds.
  void Tap(glm::vec2 at) {
    auto& touches = engine::TouchInput::Of(scene_);
    touches.PushDown(0, at);
    Frames(1);
    touches.PushUp(0, at);
    Frames(1);
  }
  bool PanelShown() const { return view_->Panel() && view_->Panel()->IsActiveInHierarchy(); }
  engine::Object& Part(const char* path) const {
    engine::Object* part = view_->Panel()->Find(path);
    EXPECT_NE(part, nullptr) << path;
    return *part;
  }
  // Empty while the view offers no close control. Screen positions have y growing downwards, so a
  // small y is near the top.
  std::optional<glm::vec2> CloseAt() {
    engine::Object* close = view_->CloseControl();
    return close ? engine::UiSystem::Of(scene_).ScreenPositionOf(*close) : std::nullopt;
  }
  // The centre and the four corners, each one pixel inside the edge: on a 540 by 960 screen the
  // last is (539, 959).
  std::vector<glm::vec2> ScreenPoints() const {
    return {{1, 1}, {screen_.x - 1, 1}, screen_ * 0.5f, {1, screen_.y - 1}, screen_ - 1.0f};
  }

  // The scene goes first: its systems and buttons hold the SDK.
  engine::Random random_{7};
  // Members are destroyed in reverse order of declaration, so scene_ must stay below sdk_. The SDK
  // is built with random_, which therefore stays above it.
  std::unique_ptr<DesktopAdSdk> sdk_;
  engine::Scene scene_;
  AdOverlayView* view_ = nullptr;
  glm::vec2 screen_{0};
  std::vector<std::string> heard_;
  std::vector<bool> downsOverInterface_;
  int gameClicks_ = 0;
};

TEST(AdOverlayView, ThePanelCountsDownThenOffersCloseAndATapOnItClosesTheAdvert) {
  AdWorld w(AdWorld::Config(2.0));
  EXPECT_FALSE(w.PanelShown()) << "no advert, no panel";
  w.Show(AdFormat::Interstitial);
  ASSERT_TRUE(w.PanelShown());
  EXPECT_EQ(w.view_->CountdownText(), "Close in 2");
  EXPECT_EQ(w.view_->CloseControl(), nullptr);
  EXPECT_EQ(w.view_->RewardText(), "") << "an interstitial promises nothing";
  w.Seconds(1.2);
  // The remaining time is rounded up: 0.8 seconds left still reads as 1.
  EXPECT_EQ(w.view_->CountdownText(), "Close in 1");
  // A tap where the close control will be does nothing while the countdown runs.
  w.Tap({w.screen_.x * 0.9f, w.screen_.y * 0.05f});
  ASSERT_TRUE(w.sdk_->Overlay());

  // Together with the 1.2 seconds and the tap, about 2.2 seconds have now passed, beyond the
  // countdown of 2.
  w.Seconds(1.0);
  EXPECT_EQ(w.view_->CountdownText(), "") << "the countdown gives way to the close control";
  const std::optional<glm::vec2> close = w.CloseAt();
  ASSERT_TRUE(close);
  EXPECT_GT(close->x, w.screen_.x * 0.75f) << "top right";
  EXPECT_LT(close->y, w.screen_.y * 0.15f) << "top right";
  EXPECT_TRUE(w.heard_.empty());

  w.Tap(*close);
  // The tap closes the overlay and the panel at once, while the handlers are called only in a
  // later SDK update, hence the two frames before heard_ is checked.
  EXPECT_FALSE(w.sdk_->Overlay());
  EXPECT_FALSE(w.PanelShown()) << "the panel goes with the advert";
  EXPECT_EQ(w.view_->CloseControl(), nullptr);
  EXPECT_TRUE(w.heard_.empty()) << "the notice comes with the SDK's next update";
  w.Frames(2);
  EXPECT_EQ(w.heard_, std::vector<std::string>{"hidden"}) << "the hidden notice follows once";
  EXPECT_EQ(w.gameClicks_, 0) << "no tap reached the game's button under the advert";
  w.Tap(w.screen_ * 0.5f);
  EXPECT_EQ(w.gameClicks_, 1) << "with the advert gone the game takes touches again";
}

TEST(AdOverlayView, ThePanelTakesEveryTouchOnAnyScreenShape) {
  struct Case {
    glm::ivec2 screen;
    const char* what;
  };
  for (const Case& c : {Case{{540, 960}, "the reference shape"}, Case{{1080, 2340}, "a tall phone"},
                        Case{{1200, 1600}, "a tablet"}, Case{{1280, 720}, "a landscape window"}}) {
    SCOPED_TRACE(c.what);
    // The five taps below take ten frames, about 0.17 seconds, so they end before the half-second
    // countdown does and none of them can press the close control by chance.
    AdWorld w(AdWorld::Config(0.5), c.screen);
    w.Show(AdFormat::Interstitial);
    engine::UiSystem& ui = engine::UiSystem::Of(w.scene_);
    for (const glm::vec2 at : w.ScreenPoints()) {
      EXPECT_TRUE(ui.IsOverInterface(at)) << at.x << "," << at.y;
      const std::optional<engine::UiElement> hit = ui.HitTest(at);
      ASSERT_TRUE(hit);
      // The game's button lies under the same points, so the sort order is what tells that the
      // panel receives the touch.
      EXPECT_EQ(hit->sortOrder, AdOverlayView::kPanelSortOrder) << "the panel is on top";
      w.Tap(at);
    }
    EXPECT_EQ(w.gameClicks_, 0);
    // One entry per tap: a touch that was swallowed before reaching the listeners, or reported
    // twice, would change the size.
    ASSERT_EQ(w.downsOverInterface_.size(), w.ScreenPoints().size());
    for (const bool over : w.downsOverInterface_) EXPECT_TRUE(over) << "the game hears 'interface'";
    w.Seconds(0.6);
    const std::optional<glm::vec2> close = w.CloseAt();
    ASSERT_TRUE(close);
    EXPECT_GT(close->x, 0);
    EXPECT_LT(close->x, w.screen_.x);
    EXPECT_GT(close->y, 0);
    EXPECT_LT(close->y, w.screen_.y * 0.5f);
    w.Tap(*close);
    EXPECT_FALSE(w.sdk_->Overlay());
  }
}

TEST(AdOverlayView, ARewardedVideoSaysTheRewardComesAtTheEndAndThenThatItCame) {
  AdWorld w(AdWorld::Config(1.0));
  w.Show(AdFormat::Rewarded);
  ASSERT_TRUE(w.PanelShown());
  EXPECT_EQ(w.view_->RewardText(), "Watch to the end to get your reward");
  w.Seconds(1.1);
  EXPECT_EQ(w.view_->RewardText(), "Reward earned! Close the ad to collect it");
  // The reward is announced when the countdown ends, while the advert is still open, and so comes
  // before the hidden notice.
  EXPECT_EQ(w.heard_, std::vector<std::string>{"reward"});
  const std::optional<glm::vec2> close = w.CloseAt();
  ASSERT_TRUE(close);
  w.Tap(*close);
  w.Frames(1);
  EXPECT_EQ(w.heard_, (std::vector<std::string>{"reward", "hidden"}));

  // The next advert, an interstitial, shows no reward line and counts down afresh.
  w.Show(AdFormat::Interstitial);
  EXPECT_EQ(w.view_->RewardText(), "");
  EXPECT_EQ(w.view_->CountdownText(), "Close in 1");
  EXPECT_EQ(w.view_->CloseControl(), nullptr);
}

TEST(AdOverlayView, EachHouseAdvertShowsItsPictureAndMutedClipOrTheHouseLine) {
  // With a countdown of zero an advert can be closed as soon as it is up, so each round stays
  // short.
  DesktopAdSdkConfig config = AdWorld::Config(0.0);
  config.houseAds = {{kVideos + "promo_orbit.png", kVideos + "promo_orbit.webm"},
                     {kVideos + "promo_lanes.png", ""},
                     {kVideos + "missing.png", ""},
                     {"", kVideos + "promo_kite.webm"}};
  struct Expected {
    bool picture;
    bool clip;
  };
  // Row i describes the i-th house advert, since successive adverts go through the list in order.
  // The third names a picture file that does not load and has no clip, so only the house line is
  // left.
  const Expected expected[] = {{true, true}, {true, false}, {false, false}, {false, true}};
  AdWorld w(config);
  for (size_t i = 0; i < std::size(expected); ++i) {
    SCOPED_TRACE(i);
    w.Show(AdFormat::Interstitial);
    ASSERT_TRUE(w.PanelShown());
    const engine::Image* picture = w.Part("Card/Creative/Picture").GetComponent<engine::Image>();
    // A picture counts as shown only if the component is enabled and has a sprite; a failed load
    // must not leave the previous advert's picture visible.
    EXPECT_EQ(picture->IsEnabled() && picture->sprite != nullptr, expected[i].picture);
    if (expected[i].picture) {
      EXPECT_EQ(picture->sprite->width, 270);
      EXPECT_EQ(picture->sprite->height, 480);
      EXPECT_TRUE(picture->preserveAspect);
    }
    // The line depends on the picture alone, so the last advert shows it together with its clip.
    EXPECT_EQ(w.Part("Card/Creative/HouseLine").IsActiveSelf(), !expected[i].picture)
        << "the house line stands in for a missing picture";
    engine::Object& clip = w.Part("Card/Creative/Clip");
    EXPECT_EQ(clip.IsActiveSelf(), expected[i].clip);
    if (expected[i].clip) {
      auto* player = clip.GetComponent<engine::VideoPlayer>();
      EXPECT_TRUE(player->IsPlaying()) << player->Error();
      EXPECT_TRUE(player->GetDirectAudioMute(0));
      EXPECT_NE(player->Clip().file.find(i == 0 ? "promo_orbit.webm" : "promo_kite.webm"),
                std::string::npos);
    }
    // Closes through the SDK without a touch, so the next round starts with no advert up.
    ASSERT_TRUE(w.sdk_->PressClose());
    w.Frames(1);
    EXPECT_FALSE(w.PanelShown());
  }
}

TEST(AdOverlayView, TheBannerStripSitsAtTheBottomCentreWhileShown) {
  DesktopAdSdkConfig config = AdWorld::Config();
  config.bannerWidth = 320;
  config.bannerHeight = 50;
  AdWorld w(config, {720, 1280});
  // The strip's object exists before any banner does and is only switched on and off, so this
  // pointer serves the whole test.
  engine::Object* banner = w.view_->BannerStrip();
  ASSERT_NE(banner, nullptr);
  EXPECT_FALSE(banner->IsActiveInHierarchy());
  w.sdk_->CreateBanner(kBanner, BannerPosition::BottomCenter);
  w.Frames(1);
  EXPECT_FALSE(banner->IsActiveInHierarchy()) << "created is not shown";

  w.sdk_->ShowBanner(kBanner);
  w.Frames(1);
  ASSERT_TRUE(banner->IsActiveInHierarchy());
  engine::UiSystem& ui = engine::UiSystem::Of(w.scene_);
  const engine::Object* strip = banner->Find("Strip");
  ASSERT_NE(strip, nullptr);
  std::optional<engine::UiElement> element;
  // Layout gives the strip's final place on the screen; if the strip is not laid out, element
  // stays empty and the test stops.
  for (const engine::UiElement& e : ui.Layout())
    if (e.object == strip) element = e;
  ASSERT_TRUE(element);
  const auto corners = element->ScreenCorners();
  // 360 density-independent pixels span the 720-pixel screen: two screen pixels each.
  EXPECT_NEAR(corners[2].x - corners[0].x, 640, 0.01);
  // 50 units at two pixels each give 100, so the strip covers y 1180 to 1280 and x 40 to 680.
  // Corners 0 and 2 are its top left and bottom right.
  EXPECT_NEAR(corners[2].y - corners[0].y, 100, 0.01);
  EXPECT_NEAR((corners[0].x + corners[2].x) * 0.5f, 360, 0.01) << "centred";
  EXPECT_NEAR(corners[2].y, 1280, 0.01) << "on the bottom edge";
  EXPECT_TRUE(ui.IsOverInterface({360, 1250})) << "a touch on the banner is not a throw";
  // Away from the strip the touch finds the game's full-screen button, so the banner does not
  // block the rest of the screen.
  EXPECT_FALSE(ui.HitTest({360, 600})->sortOrder == AdOverlayView::kBannerSortOrder);

  w.sdk_->HideBanner(kBanner);
  w.Frames(1);
  EXPECT_FALSE(banner->IsActiveInHierarchy());
  // The same point that counted as the banner above now reaches the button below it.
  w.Tap({360, 1250});
  EXPECT_EQ(w.gameClicks_, 1) << "the hidden banner leaves the game its touches";
}

}  // namespace
}  // namespace platform
