// How the interface answers a finger and moves, in the real game composed headless with the
// lobby: a held button sinks and springs back, the settings panel settles in over a dim layer
// that fades in and, once the panel is closed, fades out; and, in the game's own scene, the best
// play has its own picture.
#include <gtest/gtest.h>

#include "LobbyFixture.h"
#include "engine/input/TouchInput.h"
#include "engine/reactive/Subscription.h"
#include "engine/ui/Image.h"
#include "game/feedback/AudioHandler.h"
#include "game/ui/InGameUI.h"
#include "game/ui/PanelOpenUI.h"
#include "game/ui/PressFeedbackUI.h"

namespace game {
namespace {

using testing::LobbyTest;
using testsupport::kFrame;

const std::string kSettingsButton = "Canvas/Lobby/Settings Button";
const std::string kPanel = "Canvas/Lobby/Panel";
const std::string kDim = "Canvas/Lobby/Panel Dim";

class InterfaceFeel : public LobbyTest {
 protected:
  engine::TouchInput& Touches() { return engine::TouchInput::Of(Scene()); }
  float ScaleOf(const std::string& path) { return Get(path).GetLocalScale().x; }
  float DimAlpha() {
    const engine::Image* dim = Get(kDim).GetComponent<engine::Image>();
    EXPECT_NE(dim, nullptr) << "the dim layer is a picture";
    return dim ? dim->color.a : -1.0f;
  }
};

TEST_F(InterfaceFeel, AHeldButtonSinksAndSpringsBackWhenTheFingerLifts) {
  const std::optional<glm::vec2> at = CentreOf(kSettingsButton);
  ASSERT_TRUE(at);
  Touches().PushDown(0, *at);
  RunSeconds(PressFeedbackUI::kDownSeconds + 2 * kFrame);
  EXPECT_NEAR(ScaleOf(kSettingsButton), PressFeedbackUI::kPressedScale, 1e-3f) << "held down";
  EXPECT_FALSE(Shown(kPanel)) << "a press alone clicks nothing";
  Touches().PushUp(0, *at);
  Scene().Frame(kFrame);
  EXPECT_TRUE(Shown(kPanel)) << "the lift clicks";
  EXPECT_LT(ScaleOf(kSettingsButton), 1.0f) << "springing back, not jumping";
  RunSeconds(PressFeedbackUI::kUpSeconds + 2 * kFrame);
  EXPECT_NEAR(ScaleOf(kSettingsButton), 1.0f, 1e-3f);
}

TEST_F(InterfaceFeel, AFingerThatSlidesOffAButtonLetsItSpringBackWithoutAClick) {
  const std::optional<glm::vec2> at = CentreOf(kSettingsButton);
  ASSERT_TRUE(at);
  Touches().PushDown(0, *at);
  RunSeconds(0.1f);
  Touches().PushMove(0, glm::vec2(270, 820));
  Touches().PushUp(0, glm::vec2(270, 820));
  RunSeconds(PressFeedbackUI::kUpSeconds + 2 * kFrame);
  EXPECT_NEAR(ScaleOf(kSettingsButton), 1.0f, 1e-3f);
  EXPECT_FALSE(Shown(kPanel));
}

TEST_F(InterfaceFeel, TheSettingsPanelSettlesInOverADimLayerThatFadesOutAfterItCloses) {
  EXPECT_FALSE(Shown(kDim)) << "nothing is dimmed before the panel opens";
  Click(kSettingsButton);
  Scene().Frame(kFrame);
  EXPECT_TRUE(Shown(kDim));
  EXPECT_GT(ScaleOf(kPanel), 1.0f) << "the panel comes down from a little larger";
  EXPECT_LT(DimAlpha(), 0.3f) << "the dim layer fades in";
  RunSeconds(PanelOpenUI::kOpenSeconds);
  EXPECT_NEAR(ScaleOf(kPanel), 1.0f, 1e-3f);
  const PanelOpenUI* motion = Get(kPanel).GetComponent<PanelOpenUI>();
  ASSERT_NE(motion, nullptr) << "the panel has its motion";
  EXPECT_NEAR(DimAlpha(), motion->_dimAlpha, 1e-3f);

  Click(kPanel + "/Close");
  EXPECT_FALSE(Shown(kPanel)) << "the panel and its buttons are gone at once";
  Scene().Frame(kFrame);
  EXPECT_TRUE(Shown(kDim)) << "while the dim layer fades out";
  EXPECT_GT(DimAlpha(), 0.0f);
  RunSeconds(PanelOpenUI::kCloseSeconds + 2 * kFrame);
  EXPECT_FALSE(Shown(kDim));
}

// In the game's own scene, with its sounds: a finger going down on a button plays the press
// sound once, unless the player switched sound off.
TEST(PressSound, AFingerDownOnAButtonPlaysThePressSoundUnlessSoundIsOff) {
  for (const bool soundOff : {false, true}) {
    SCOPED_TRACE(soundOff ? "sound off" : "sound on");
    testsupport::TempDir data;
    auto game = testsupport::ComposeGame(testsupport::RealAssetsConfig(data.Path()));
    ASSERT_TRUE(game);
    engine::Scene& scene = game->GetScene();
    testsupport::RunSeconds(scene, 1.1f);  // loading, then the lobby
    game->GetContainer().Resolve<ThirdPartyManager>().soundDisabled.Set(soundOff);
    std::vector<std::string> played;
    engine::Subscription listening =
        game->GetContainer().Resolve<AudioHandler>().playedSubject.Subscribe(
            [&played](std::string_view name) { played.emplace_back(name); });
    std::optional<glm::vec2> at;
    const engine::Object* button = scene.Find(kSettingsButton);
    for (const engine::UiElement& e : engine::UiSystem::Of(scene).Layout())
      if (e.object == button) at = (e.ScreenCorners()[0] + e.ScreenCorners()[2]) * 0.5f;
    ASSERT_TRUE(at);
    auto& touches = engine::TouchInput::Of(scene);
    touches.PushDown(0, *at);
    testsupport::RunSeconds(scene, 0.2f);
    touches.PushUp(0, *at);
    scene.Frame(kFrame);
    EXPECT_EQ(played, soundOff ? std::vector<std::string>{} : std::vector<std::string>{"button"});
  }
}

// A clear made with a single dart is the best play: it has a picture of its own, neither the
// loading screen's logo nor one of the cheers drawn at random for other clears.
TEST(OneDartClear, HasAPictureOfItsOwn) {
  testsupport::TempDir data;
  auto game = testsupport::ComposeGame(testsupport::RealAssetsConfig(data.Path()));
  ASSERT_TRUE(game);
  const InGameUI& display = game->GetContainer().Resolve<InGameUI>();
  ASSERT_TRUE(display._oneshotSprite);
  const engine::Object* loading = game->GetScene().Find("Canvas/Loading/Panel/Logo");
  ASSERT_NE(loading, nullptr);
  const engine::Image* logo = loading->GetComponent<engine::Image>();
  ASSERT_NE(logo, nullptr);
  EXPECT_NE(display._oneshotSprite, logo->sprite) << "not the logo";
  for (const auto& cheer : display._celebrationSprites) EXPECT_NE(display._oneshotSprite, cheer);
}

}  // namespace
}  // namespace game
